import type { Id, IsoTime, PresenceStatus } from "./common";
import { isPresenceStatus } from "./common";

export interface CurrentUser {
  id: Id;
  username: string;
  displayName: string;
  email: string;
  avatarUrl: string | null;
  status: PresenceStatus;
  isPlatformAdmin: boolean;
  allowDirectMessagesFromNonFriends: boolean;
}

export interface AuthResult {
  accessToken: string;
  refreshToken: string;
  user: CurrentUser;
}

export interface LegalSection {
  title: string;
  paragraphs?: string[] | null;
  bullets?: string[] | null;
}

export interface LegalDocument {
  slug: string;
  version: string;
  title: string;
  summary: string;
  eyebrow: string;
  updatedAt: IsoTime;
  requiredForRegistration: boolean;
  sections: LegalSection[];
}

export interface LegalCatalog {
  documents: LegalDocument[];
}

export interface UploadSession {
  uploadUrl: string;
  /** form field name -> value, sent first and in this order */
  fields: Record<string, string>;
  objectKey: string;
  publicUrl: string;
}

export interface UploadFileDescriptor {
  fileName: string;
  contentType: string;
  size: number;
}

const text = (v: unknown): string => (typeof v === "string" ? v : "");
const bool = (v: unknown, fallback: boolean): boolean => (typeof v === "boolean" ? v : fallback);

/**
 * The signed-in user as read back from local storage. Another build (or a hand edit)
 * may have left members out or null; each gets its default so views never meet holes.
 * Gives null when the stored value is not an object at all.
 */
export function normaliseStoredUser(raw: unknown): CurrentUser | null {
  if (typeof raw !== "object" || raw === null || Array.isArray(raw)) return null;
  const r = raw as Record<string, unknown>;
  return {
    id: text(r.id),
    username: text(r.username),
    displayName: text(r.displayName),
    email: text(r.email),
    avatarUrl: typeof r.avatarUrl === "string" ? r.avatarUrl : null,
    status: isPresenceStatus(r.status) ? r.status : "offline",
    isPlatformAdmin: bool(r.isPlatformAdmin, false),
    allowDirectMessagesFromNonFriends: bool(r.allowDirectMessagesFromNonFriends, true),
  };
}

import type { RegisterData } from "../../lib/api/authApi";
import type { TextKey } from "../../lib/i18n";
import type { LegalDocument } from "../../lib/records";

export interface SignInFormState {
  isRegisterMode: boolean;
  username: string;
  displayName: string;
  email: string;
  identifier: string;
  password: string;
  formError: string;
  submitting: boolean;
  legalDocuments: LegalDocument[];
  legalLoading: boolean;
  legalError: string;
  /** slug -> the version the user ticked */
  acceptedVersions: Record<string, string>;
  openDocumentSlug: string | null;
}

export const initialSignInState = (): SignInFormState => ({
  isRegisterMode: false,
  username: "",
  displayName: "",
  email: "",
  identifier: "",
  password: "",
  formError: "",
  submitting: false,
  legalDocuments: [],
  legalLoading: false,
  legalError: "",
  acceptedVersions: {},
  openDocumentSlug: null,
});

export const USERNAME_PATTERN = "[a-z0-9]+([._\\-]?[a-z0-9]+)*";
export const USERNAME_MIN = 3;
export const USERNAME_MAX = 32;
export const DISPLAY_NAME_MAX = 64;
export const PASSWORD_MIN = 8;

/** What was typed for registration carries over to sign-in as the identifier. */
export function switchMode(s: SignInFormState): SignInFormState {
  return {
    ...s,
    isRegisterMode: !s.isRegisterMode,
    formError: "",
    legalError: "",
    openDocumentSlug: null,
    acceptedVersions: {},
    identifier: [s.identifier, s.email, s.username].find((value) => value !== "") ?? "",
  };
}

export function requiredDocuments(documents: readonly LegalDocument[]): LegalDocument[] {
  return documents.filter((doc) => doc.requiredForRegistration === true);
}

export function setAgreement(s: SignInFormState, doc: LegalDocument, ticked: boolean): SignInFormState {
  const acceptedVersions = { ...s.acceptedVersions };
  if (ticked) acceptedVersions[doc.slug] = doc.version;
  else delete acceptedVersions[doc.slug];
  return { ...s, acceptedVersions };
}

/** A box shows ticked only while the ticked version is the document's current one. */
export const isAccepted = (s: SignInFormState, doc: LegalDocument) => s.acceptedVersions[doc.slug] === doc.version;

/** Why registration cannot be sent yet, or null when it can. */
export function registrationBlock(s: SignInFormState): TextKey | null {
  const required = requiredDocuments(s.legalDocuments);
  if (s.legalLoading || required.length === 0) return "login.error.legalLoadingRetry";
  if (required.some((doc) => !isAccepted(s, doc))) return "login.error.legalAcceptanceRequired";
  return null;
}

export function registrationBody(s: SignInFormState): RegisterData {
  const body: RegisterData = {
    username: s.username,
    email: s.email,
    password: s.password,
    acceptedLegalDocuments: requiredDocuments(s.legalDocuments).map((doc) => ({
      slug: doc.slug,
      version: s.acceptedVersions[doc.slug] ?? doc.version,
    })),
  };
  const displayName = s.displayName.trim();
  if (displayName) body.displayName = displayName;
  return body;
}

/** The catalog as the service sent it, keeping only documents the view can show. */
export function readLegalDocuments(catalog: unknown): LegalDocument[] {
  const documents = (catalog as { documents?: unknown } | null)?.documents;
  if (!Array.isArray(documents)) return [];
  return documents.filter(
    (doc): doc is LegalDocument =>
      typeof doc === "object" &&
      doc !== null &&
      typeof (doc as LegalDocument).slug === "string" &&
      typeof (doc as LegalDocument).version === "string",
  );
}

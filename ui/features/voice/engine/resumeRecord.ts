import { VOICE_RESUME_STORAGE_KEY } from "../../../lib/api";
import type { VoiceScope } from "../../../lib/stores/useVoiceStore";

/** The room to rejoin after the window reloads; lives as long as the window's session storage. */
export interface VoiceResumeRecord {
  scope: VoiceScope;
  roomId: string;
  serverId: string | null;
}

function sessionStore(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.sessionStorage;
  } catch {
    return null;
  }
}

/** A stored text read as a record; anything malformed reads as no record at all. */
export function parseVoiceResumeRecord(text: string | null): VoiceResumeRecord | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const record = value as Record<string, unknown>;
  const scope = record.scope;
  if (scope !== "channel" && scope !== "conversation") return null;
  const roomId = record.roomId;
  if (typeof roomId !== "string" || roomId.trim() === "") return null;
  const serverId = typeof record.serverId === "string" && record.serverId !== "" ? record.serverId : null;
  return { scope, roomId, serverId };
}

export function readVoiceResumeRecord(): VoiceResumeRecord | null {
  const storage = sessionStore();
  if (!storage) return null;
  try {
    return parseVoiceResumeRecord(storage.getItem(VOICE_RESUME_STORAGE_KEY));
  } catch {
    return null;
  }
}

export function writeVoiceResumeRecord(record: VoiceResumeRecord): void {
  try {
    sessionStore()?.setItem(VOICE_RESUME_STORAGE_KEY, JSON.stringify(record));
  } catch (error) {
    console.warn("[voice] the room to resume could not be remembered", error);
  }
}

export function removeVoiceResumeRecord(): void {
  try {
    sessionStore()?.removeItem(VOICE_RESUME_STORAGE_KEY);
  } catch (error) {
    console.warn("[voice] the room to resume could not be forgotten", error);
  }
}

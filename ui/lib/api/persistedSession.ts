import type { CurrentUser } from "../records";
import { normaliseStoredUser } from "../records";
import { readStored, removeStored, writeStored } from "../storage/browserStorage";
import { readToken, tokenStore } from "./tokenStore";

export const USER_STORAGE_KEY = "user";
export const VOICE_RESUME_STORAGE_KEY = "quorvel.voice.resume";

export function writeStoredUser(user: CurrentUser): void {
  writeStored(USER_STORAGE_KEY, JSON.stringify(user));
}

/** The stored user, normalised; null when absent or unreadable. */
export function readStoredUser(): CurrentUser | null {
  const text = readStored(USER_STORAGE_KEY);
  if (text === null) return null;
  try {
    return normaliseStoredUser(JSON.parse(text));
  } catch {
    console.warn("ignoring a stored user record that is not valid JSON");
    return null;
  }
}

/**
 * Writes both tokens and the user. A token the store refuses (full storage, a locked
 * credential store) is reported but does not undo the sign-in: the session then lasts for
 * this page only.
 */
export async function writeSessionRecords(user: CurrentUser, accessToken: string, refreshToken: string): Promise<void> {
  const store = tokenStore();
  const results = await Promise.allSettled([
    store.write("accessToken", accessToken),
    store.write("refreshToken", refreshToken),
  ]);
  for (const result of results) {
    if (result.status === "rejected") console.warn("the session could not be stored; it ends with this page", result.reason);
  }
  writeStoredUser(user);
}

export async function clearStoredSession(): Promise<void> {
  const store = tokenStore();
  await Promise.allSettled([store.remove("accessToken"), store.remove("refreshToken")]);
  removeStored(USER_STORAGE_KEY);
  removeStored(VOICE_RESUME_STORAGE_KEY, "session");
}

export async function readStoredSession(): Promise<{ user: CurrentUser | null; accessToken: string | null }> {
  return { user: readStoredUser(), accessToken: await readToken("accessToken") };
}

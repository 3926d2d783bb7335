import { migrateLocalTokens } from "../api/tokenStore";
import { useAuthStore } from "../stores/useAuthStore";

let restoring: Promise<void> | null = null;

/**
 * Reads the stored session once per page. Tokens an earlier browser-only run left in local
 * storage move to the credential store first, so the session is read from one place.
 */
export function restoreSession(): Promise<void> {
  restoring ??= (async () => {
    await migrateLocalTokens();
    await useAuthStore.getState().initFromStorage();
  })().catch((error: unknown) => {
    console.warn("the stored session could not be read; starting signed out", error);
  });
  return restoring;
}

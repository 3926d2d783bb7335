import { migrateLocalTokens } from "../../lib/api/tokenStore";
import { useAuthStore } from "../../lib/stores/useAuthStore";

/**
 * Reads the stored session at start-up. Tokens an earlier browser-only run left in local
 * storage move to the credential store first, so the session is read from one place.
 * Running it twice (a view mounted twice) is harmless: both steps are idempotent.
 */
export async function restoreSession(): Promise<void> {
  try {
    await migrateLocalTokens();
    await useAuthStore.getState().initFromStorage();
  } catch (error) {
    console.warn("the stored session could not be read; starting signed out", error);
  }
}

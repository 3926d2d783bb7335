import { authorizedFetch, readStoredUser, restBaseUrl } from "../api";
import type { PresenceStatus } from "../records";
import { usePresenceStore } from "../stores/usePresenceStore";
import { useServerStore } from "../stores/useServerStore";

/** The signed-in user's id as the stored user record has it; the "own" checks use this. */
export function ownUserId(): string | null {
  return readStoredUser()?.id ?? null;
}

/** The signed-in user's status in every server's member lists. */
export function setOwnMemberStatus(status: PresenceStatus): void {
  const id = ownUserId();
  if (id) useServerStore.getState().updateMemberStatus(id, status);
}

/**
 * Tells the service the presence preference after a connect, then shows it locally. The
 * request's failure changes nothing: the next connect sends it again.
 */
export async function pushOwnPresence(): Promise<void> {
  const preference = usePresenceStore.getState().preference;
  try {
    const response = await authorizedFetch(`${restBaseUrl}/users/me`, {
      method: "PATCH",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ status: preference }),
    });
    if (response && !response.ok) console.warn(`the presence could not be sent (status ${response.status})`);
  } catch (error) {
    console.warn("the presence could not be sent", error);
  }
  setOwnMemberStatus(preference);
}

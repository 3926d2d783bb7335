import { describeApiError } from "../../lib/api/errors";
import { readStoredUser } from "../../lib/api/persistedSession";
import { userApi } from "../../lib/api/userApi";
import type { PresenceStatus } from "../../lib/records";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { usePresenceStore } from "../../lib/stores/usePresenceStore";
import { useRealtimeStore, type RealtimeStatus } from "../../lib/stores/useRealtimeStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { toast } from "../../lib/stores/useToastStore";

/** The menu's fixed labels, in menu order. */
export const PRESENCE_MENU: readonly { value: PresenceStatus; label: string }[] = [
  { value: "online", label: "Çevrim içi" },
  { value: "idle", label: "Dışarıda" },
  { value: "dnd", label: "Meşgul" },
  { value: "offline", label: "Çevrim dışı" },
];

/** The user's own presence: offline while live updates are not flowing, else the preference. */
export function effectivePresence(hubStatus: RealtimeStatus, preference: PresenceStatus): PresenceStatus {
  return hubStatus === "disconnected" || hubStatus === "error" ? "offline" : preference;
}

/**
 * Applies a new preference: stored and published at once, then shown on the user's own
 * records and sent to the service as the effective value (offline while disconnected; the
 * next connect sends the preference itself). A failed request keeps the local changes.
 */
export async function setPresence(value: PresenceStatus): Promise<void> {
  usePresenceStore.getState().setPreference(value);
  const auth = useAuthStore.getState();
  if (!auth.isAuthenticated || !auth.user) return;
  const published = effectivePresence(useRealtimeStore.getState().status, value);
  auth.updateUser({ status: published });
  const ownId = readStoredUser()?.id ?? auth.user.id;
  useServerStore.getState().updateMemberStatus(ownId, published);
  try {
    await userApi.updateMe({ status: published });
  } catch (error) {
    toast.error(describeApiError(error, "presence.error.updateFailed"));
  }
}

import { describeApiError } from "../api/errors";
import { userApi } from "../api/userApi";
import type { PresenceStatus } from "../records";
import { useAuthStore } from "../stores/useAuthStore";
import { usePresenceStore } from "../stores/usePresenceStore";
import { toast } from "../stores/useToastStore";
import { features } from "./features";

/**
 * Applies a presence choice (the user dock, the tray). The presence feature owns the full
 * rule; until it is part of the app the choice is stored, shown and sent to the service.
 */
export async function applyPresencePreference(value: PresenceStatus): Promise<void> {
  if (features.presence.setPresence) {
    await features.presence.setPresence(value);
    return;
  }
  usePresenceStore.getState().setPreference(value);
  const auth = useAuthStore.getState();
  if (!auth.isAuthenticated) return;
  auth.updateUser({ status: value });
  try {
    await userApi.updateMe({ status: value });
  } catch (error) {
    toast.error(describeApiError(error, "presence.error.updateFailed"));
  }
}

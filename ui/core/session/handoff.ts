import { authApi } from "../api/authApi";
import { describeApiError } from "../api/errors";
import { useAuthStore } from "../stores/useAuthStore";
import { toast } from "../stores/useToastStore";
import { openInviteFromHandoff } from "./sessionHooks";

/** Codes being exchanged or already exchanged on this page: a deep link delivered twice is used once. */
export const handledHandoffCodes = new Set<string>();

/**
 * Signs in with a one-time code that the service's web site handed to the desktop app.
 * A failed exchange forgets the code so the same link can be tried again.
 */
export async function exchangeHandoffCode(code: string, inviteCode?: string | null): Promise<void> {
  if (handledHandoffCodes.has(code)) return;
  handledHandoffCodes.add(code);
  try {
    const result = await authApi.exchangeHandoff(code);
    await useAuthStore.getState().setAuth(result.user, result.accessToken, result.refreshToken);
  } catch (error) {
    handledHandoffCodes.delete(code);
    toast.error(describeApiError(error, "app.handoff.failed"));
    return;
  }
  if (!inviteCode) return;
  try {
    await openInviteFromHandoff(inviteCode);
  } catch (error) {
    console.warn("opening the invite that came with the handoff failed", error);
  }
}

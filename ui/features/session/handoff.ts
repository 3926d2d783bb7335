import { authApi } from "../../lib/api/authApi";
import { describeApiError } from "../../lib/api/errors";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { toast } from "../../lib/stores/useToastStore";

/** Codes being exchanged or already exchanged on this page: a deep link delivered twice is used once. */
export const handledHandoffCodes = new Set<string>();

/**
 * Signs in with a one-time code that the service's web site handed to the desktop app.
 * A failed exchange forgets the code so the same link can be tried again. True when this
 * call signed in, so whatever came with the link (an invite) is followed once.
 */
export async function exchangeHandoffCode(code: string): Promise<boolean> {
  if (handledHandoffCodes.has(code)) return false;
  handledHandoffCodes.add(code);
  try {
    const result = await authApi.exchangeHandoff(code);
    await useAuthStore.getState().setAuth(result.user, result.accessToken, result.refreshToken);
  } catch (error) {
    handledHandoffCodes.delete(code);
    toast.error(describeApiError(error, "app.handoff.failed"));
    return false;
  }
  return true;
}

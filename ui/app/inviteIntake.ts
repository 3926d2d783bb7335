import { create } from "zustand";
import { apiErrorPayload, describeApiError } from "../lib/api/errors";
import { inviteApi } from "../lib/api/userApi";
import { translate } from "../lib/i18n";
import { useAuthStore } from "../lib/stores/useAuthStore";
import { toast } from "../lib/stores/useToastStore";
import { openServerForInvite, type ServerToOpen } from "./workspace/serverOpening";

/** Invite codes being opened or already opened on this page: a link delivered twice joins once. */
export const handledInviteCodes = new Set<string>();

interface InviteIntakeState {
  /** An invite that arrived while nobody was signed in; opened at the next sign-in. */
  pendingInviteCode: string | null;
  hold(code: string): void;
  take(): string | null;
}

export const useInviteIntakeStore = create<InviteIntakeState>()((set, get) => ({
  pendingInviteCode: null,
  hold: (code) => set({ pendingInviteCode: code }),
  take: () => {
    const code = get().pendingInviteCode;
    if (code !== null) set({ pendingInviteCode: null });
    return code;
  },
}));

async function openAndAnnounce(target: ServerToOpen, announce: () => void): Promise<void> {
  try {
    await openServerForInvite(target);
  } catch (error) {
    // The membership exists either way; only the jump to the server failed.
    console.warn("[app] opening the invited server failed", error);
  }
  announce();
}

/** Joins the server behind an invite code and opens it. A failed join can be tried again. */
export async function openInviteCode(code: string): Promise<void> {
  if (handledInviteCodes.has(code)) return;
  handledInviteCodes.add(code);

  let failure: unknown;
  try {
    const server = await inviteApi.join(code);
    await openAndAnnounce({ server }, () => toast.success(translate("app.invite.accepted")));
    return;
  } catch (error) {
    failure = error;
  }

  if (apiErrorPayload(failure)?.code === "invites.already_member") {
    try {
      const preview = await inviteApi.get(code);
      await openAndAnnounce({ serverId: preview.serverId }, () => toast.info(translate("app.invite.alreadyOpened")));
      return;
    } catch (error) {
      console.warn("[app] invite lookup after join conflict failed", error);
    }
  }

  handledInviteCodes.delete(code);
  toast.error(describeApiError(failure, "app.invite.openFailed"));
}

/** An invite from a link: opened at once when signed in, else kept until the next sign-in. */
export function receiveInviteCode(code: string): Promise<void> {
  if (useAuthStore.getState().isAuthenticated) return openInviteCode(code);
  useInviteIntakeStore.getState().hold(code);
  return Promise.resolve();
}

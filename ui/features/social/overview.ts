import { describeApiError } from "../../lib/api/errors";
import { friendsApi } from "../../lib/api/friendsApi";
import { translate } from "../../lib/i18n";
import type { FriendsOverview } from "../../lib/records";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { toast } from "../../lib/stores/useToastStore";

export const emptyOverview = (): FriendsOverview => ({
  friends: [],
  incomingRequests: [],
  outgoingRequests: [],
  blockedUsers: [],
  blockedByUsers: [],
});

/**
 * Reads the five lists again. A failed read leaves empty lists rather than lists that may be
 * wrong about who is a friend or blocked; the caller gets what was applied.
 */
export async function refreshFriendsOverview(): Promise<FriendsOverview> {
  useFriendsStore.getState().setOverviewLoading(true);
  let overview: FriendsOverview;
  try {
    overview = await friendsApi.getOverview();
  } catch (error) {
    console.warn("[social] the friends overview could not be read", error);
    overview = emptyOverview();
  }
  useFriendsStore.getState().applyOverview(overview);
  return overview;
}

export interface BlockTarget {
  userId: string;
  displayName: string;
}

/** Which texts confirm a block change: the workspace's own, or the member menu's. */
export type BlockWording = "workspace" | "member-menu";

/**
 * Blocks or unblocks a person, reads the lists again and confirms. A failure shows its text and
 * is passed on, so a menu can stay open and show the item as it was.
 */
export async function setUserBlocked(user: BlockTarget, blocked: boolean, wording: BlockWording = "workspace"): Promise<void> {
  try {
    if (blocked) await friendsApi.blockUser(user.userId);
    else await friendsApi.unblockUser(user.userId);
  } catch (error) {
    toast.error(describeApiError(error, blocked ? "social.userBlockFailed" : "social.userUnblockFailed"));
    throw error;
  }
  await refreshFriendsOverview();
  const name = { name: user.displayName };
  if (wording === "member-menu") {
    toast.success(blocked ? translate("moderation.toast.userBlocked", name) : translate("moderation.toast.userUnblocked", name));
  } else {
    toast.success(blocked ? translate("app.page.blocked", name) : translate("app.page.unblocked", name));
  }
}

import { describeApiError } from "../../lib/api/errors";
import { friendsApi } from "../../lib/api/friendsApi";
import { translate, type TextKey } from "../../lib/i18n";
import type { Friend } from "../../lib/records";
import { toast } from "../../lib/stores/useToastStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { refreshFriendsOverview } from "./overview";
import { searchAgainNow } from "./search";

export type RequestAction =
  | { kind: "send"; userId: string }
  | { kind: "accept"; friendshipId: string; userId: string }
  | { kind: "reject"; friendshipId: string }
  | { kind: "cancel"; friendshipId: string }
  | { kind: "remove"; userId: string };

/** The key that keeps an action from running twice: its kind and the request or person it is about. */
export function actionKey(action: RequestAction): string {
  switch (action.kind) {
    case "send":
    case "remove":
      return `${action.kind}:${action.userId}`;
    default:
      return `${action.kind}:${action.friendshipId}`;
  }
}

export interface KeyedRunner {
  isBusy(key: string): boolean;
  /** Runs `work` unless work with the same key is running; true when it ran. */
  run(key: string, work: () => Promise<void>): Promise<boolean>;
}

/** One piece of work at a time per key; `onChange` hears the busy keys after every start and end. */
export function createKeyedRunner(onChange: (busy: ReadonlySet<string>) => void = () => {}): KeyedRunner {
  const busy = new Set<string>();
  return {
    isBusy: (key) => busy.has(key),
    async run(key, work) {
      if (busy.has(key)) return false;
      busy.add(key);
      onChange(new Set(busy));
      try {
        await work();
      } finally {
        busy.delete(key);
        onChange(new Set(busy));
      }
      return true;
    },
  };
}

/**
 * Shows the new friend in the centre: their conversation when one exists, else a draft with them.
 */
export function openFriendConversation(friend: Friend): void {
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace("friends");
  if (friend.directConversationId) {
    workspace.setSelectedConversationId(friend.directConversationId);
    return;
  }
  workspace.setSelectedDirectContact({
    userId: friend.userId,
    username: friend.username,
    displayName: friend.displayName,
    avatarUrl: friend.avatarUrl,
    directConversationId: null,
  });
}

const FAILURE: Record<RequestAction["kind"], TextKey> = {
  send: "social.friendRequestSendFailed",
  accept: "social.friendRequestAcceptFailed",
  reject: "social.friendRequestRejectFailed",
  cancel: "social.friendRequestCancelFailed",
  remove: "social.friendRemoveFailed",
};

async function perform(action: RequestAction): Promise<void> {
  switch (action.kind) {
    case "send":
      await friendsApi.sendRequest(action.userId);
      await refreshFriendsOverview();
      searchAgainNow();
      toast.success(translate("social.toast.friendRequestSent"));
      return;
    case "accept": {
      await friendsApi.acceptRequest(action.friendshipId);
      const overview = await refreshFriendsOverview();
      searchAgainNow();
      const friend = overview.friends.find((f) => f.userId === action.userId);
      if (friend) openFriendConversation(friend);
      toast.success(translate("social.toast.friendRequestAccepted"));
      return;
    }
    case "reject":
      await friendsApi.rejectRequest(action.friendshipId);
      await refreshFriendsOverview();
      searchAgainNow();
      toast.info(translate("social.toast.friendRequestRejected"));
      return;
    case "cancel":
      await friendsApi.cancelRequest(action.friendshipId);
      await refreshFriendsOverview();
      searchAgainNow();
      toast.info(translate("social.toast.friendRequestCancelled"));
      return;
    case "remove":
      await friendsApi.removeFriend(action.userId);
      await refreshFriendsOverview();
      toast.info(translate("social.toast.friendRemoved"));
      return;
  }
}

/**
 * Runs a request action under its key. A refused action shows the service's text (or the
 * action's own) and leaves the lists as they were.
 */
export function runRequestAction(runner: KeyedRunner, action: RequestAction): Promise<boolean> {
  return runner.run(actionKey(action), async () => {
    try {
      await perform(action);
    } catch (error) {
      toast.error(describeApiError(error, FAILURE[action.kind]));
    }
  });
}

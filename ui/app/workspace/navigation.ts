import { serverApi } from "../../lib/api/serverApi";
import { conversationActivityTime, type ConversationSummary, type ServerMember } from "../../lib/records";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { useVoiceStore } from "../../lib/stores/useVoiceStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";

/** A person as the panels know them: a member, a friend, a card. */
export interface PersonRef {
  userId: string;
  username?: string;
  displayName?: string | null;
  avatarUrl?: string | null;
  directConversationId?: string | null;
}

/** Newest activity first. */
export function sortConversations(list: ConversationSummary[]): ConversationSummary[] {
  return list.slice().sort((a, b) => conversationActivityTime(b).localeCompare(conversationActivityTime(a)));
}

export function newestConversationId(): string | null {
  return sortConversations(Object.values(useConversationStore.getState().summaries))[0]?.id ?? null;
}

const stopViewingScreenShare = () => useVoiceStore.getState().setActiveScreenShare(null);

/** The server dock's home button: the friends workspace, with the newest conversation when nothing is open. */
export function goHome(): void {
  stopViewingScreenShare();
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace("friends");
  if (workspace.selectedConversationId === null && workspace.selectedDirectContact === null) {
    const newest = newestConversationId();
    if (newest) workspace.setSelectedConversationId(newest);
  }
}

/** Opens the direct conversation with a person; without one yet, the person is the open contact. */
export function openDirectConversationWith(person: PersonRef): void {
  stopViewingScreenShare();
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace("friends");
  const friend = useFriendsStore.getState().friends.find((f) => f.userId === person.userId);
  const conversationId = friend?.directConversationId ?? person.directConversationId ?? null;
  if (conversationId) {
    workspace.setSelectedConversationId(conversationId);
    return;
  }
  workspace.setSelectedDirectContact({
    userId: person.userId,
    username: person.username,
    displayName: person.displayName ?? undefined,
    avatarUrl: person.avatarUrl ?? null,
    directConversationId: null,
  });
}

const memberLists = new Map<string, Promise<ServerMember[]>>();

/** A server's full member list, fetched once per page (a failed fetch is tried again next time). */
export function cachedMembers(serverId: string): Promise<ServerMember[]> {
  let pending = memberLists.get(serverId);
  if (!pending) {
    pending = serverApi.getMembers(serverId);
    memberLists.set(serverId, pending);
    pending.catch(() => memberLists.delete(serverId));
  }
  return pending;
}

export function forgetCachedMembers(): void {
  memberLists.clear();
}

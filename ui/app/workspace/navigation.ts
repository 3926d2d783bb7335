import { joinVoiceChannel } from "../../features/voice";
import { serverApi } from "../../lib/api/serverApi";
import { conversationActivityTime, type ConversationSummary, type ServerMember } from "../../lib/records";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useVoiceStore } from "../../lib/stores/useVoiceStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";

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

/** Picking a voice channel in the list joins it (picking the joined one only shows it). */
export function chooseVoiceChannel(channelId: string): void {
  void joinVoiceChannel(channelId);
}

import { describeApiError } from "../../api/errors";
import { conversationApi } from "../../api/conversationApi";
import { friendsApi } from "../../api/friendsApi";
import { serverApi } from "../../api/serverApi";
import { translate } from "../../i18n";
import { conversationActivityTime, type Channel, type ConversationSummary, type Server, type ServerMember } from "../../records";
import { useConversationStore } from "../../stores/useConversationStore";
import { useFriendsStore } from "../../stores/useFriendsStore";
import { useServerStore } from "../../stores/useServerStore";
import { toast } from "../../stores/useToastStore";
import { useVoiceStore } from "../../stores/useVoiceStore";
import { useWorkspaceStore } from "../../stores/useWorkspaceStore";
import { features } from "../features";
import { openServer as openServerWithFallback } from "./boot";

/** A person as the panels know them: a member, a friend, a card. */
export interface PersonRef {
  userId: string;
  username?: string;
  displayName?: string | null;
  avatarUrl?: string | null;
  directConversationId?: string | null;
}

const personName = (person: PersonRef) => person.displayName || person.username || person.userId;

/** Newest activity first. */
export function sortConversations(list: ConversationSummary[]): ConversationSummary[] {
  return list.slice().sort((a, b) => conversationActivityTime(b).localeCompare(conversationActivityTime(a)));
}

export function newestConversationId(): string | null {
  return sortConversations(Object.values(useConversationStore.getState().summaries))[0]?.id ?? null;
}

const stopViewingScreenShare = () => useVoiceStore.getState().setActiveScreenShare(null);

export function openServer(server: Server): Promise<unknown> {
  return openServerWithFallback(server);
}

export async function selectChannel(channel: Channel): Promise<void> {
  stopViewingScreenShare();
  if (features.servers.selectChannel) {
    await features.servers.selectChannel(channel);
    return;
  }
  const servers = useServerStore.getState();
  if (channel.type === "text") servers.setActiveTextChannel(channel.id);
  servers.setActiveChannel(channel.id);
}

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

/** Leaving voice from the voice room view lands on the server's text channel. */
export async function leaveVoiceFromChannelContent(): Promise<void> {
  stopViewingScreenShare();
  const servers = useServerStore.getState();
  const channels = servers.activeServerId ? (servers.channels[servers.activeServerId] ?? []) : [];
  const keep = channels.find((c) => c.id === servers.activeTextChannelId && c.type === "text");
  const next = keep ?? channels.find((c) => c.type === "text") ?? null;
  servers.setActiveChannel(next?.id ?? null);
  await features.voice.leaveActiveVoiceSession?.();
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

async function refreshFriendsOverview(): Promise<void> {
  try {
    useFriendsStore.getState().applyOverview(await friendsApi.getOverview());
  } catch (error) {
    console.warn("[app] refreshing the friends overview failed", error);
  }
}

/** Sends a person an invite to a server as a direct message and opens that conversation. */
export async function inviteToServer(server: Server, person: PersonRef): Promise<void> {
  stopViewingScreenShare();
  const member = personName(person);
  try {
    const members = await cachedMembers(server.id);
    if (members.some((m) => m.userId === person.userId)) {
      toast.info(translate("app.page.inviteMemberAlreadyThere", { member, server: server.name }));
      return;
    }
    const sent = await serverApi.sendDirectInvite(server.id, { targetUserId: person.userId });
    await refreshFriendsOverview();
    const friend = useFriendsStore.getState().friends.find((f) => f.userId === person.userId);
    const conversationId = friend?.directConversationId ?? sent.conversationId ?? null;
    const workspace = useWorkspaceStore.getState();
    workspace.setActiveWorkspace("friends");
    if (conversationId) {
      try {
        useConversationStore.getState().upsertConversationSummary(await conversationApi.getConversation(conversationId));
      } catch (error) {
        console.warn("[app] loading the invite's conversation failed", error);
      }
      workspace.setSelectedConversationId(conversationId);
    } else {
      workspace.setSelectedDirectContact({ userId: person.userId, username: person.username, directConversationId: null });
    }
    toast.success(translate("app.page.serverInviteSent", { server: server.name, member }));
  } catch (error) {
    toast.error(describeApiError(error, "social.serverInviteSendFailed"));
    throw error;
  }
}

/** Blocks or unblocks a person; the failure also goes back to the caller. */
export async function setPersonBlocked(person: PersonRef, blocked: boolean): Promise<void> {
  const name = personName(person);
  try {
    if (blocked) await friendsApi.blockUser(person.userId);
    else await friendsApi.unblockUser(person.userId);
  } catch (error) {
    toast.error(describeApiError(error, blocked ? "social.userBlockFailed" : "social.userUnblockFailed"));
    throw error;
  }
  await refreshFriendsOverview();
  toast.success(translate(blocked ? "app.page.blocked" : "app.page.unblocked", { name }));
}

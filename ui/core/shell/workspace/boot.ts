import { conversationApi } from "../../api/conversationApi";
import { friendsApi } from "../../api/friendsApi";
import { notificationApi } from "../../api/notificationApi";
import { serverApi } from "../../api/serverApi";
import type { ConversationSummary, NotificationCenterSnapshot, Server } from "../../records";
import { useConversationStore } from "../../stores/useConversationStore";
import { useFriendsStore } from "../../stores/useFriendsStore";
import { useNotificationStore } from "../../stores/useNotificationStore";
import { useServerStore } from "../../stores/useServerStore";
import { useVoiceStore } from "../../stores/useVoiceStore";
import { useWorkspaceStore } from "../../stores/useWorkspaceStore";
import { features } from "../features";

const emptyCenter = (): NotificationCenterSnapshot => ({ notifications: [], channelTagCounts: {}, unreadCount: 0 });

async function loadFriendsOverview(): Promise<void> {
  const friends = useFriendsStore.getState();
  friends.setOverviewLoading(true);
  try {
    friends.applyOverview(await friendsApi.getOverview());
  } catch (error) {
    console.warn("[app] the friends overview could not be loaded", error);
    friends.applyOverview({ friends: [], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] });
  } finally {
    useFriendsStore.getState().setOverviewLoading(false);
  }
}

async function loadConversations(): Promise<ConversationSummary[]> {
  let list: ConversationSummary[];
  try {
    list = await conversationApi.getAll();
  } catch (error) {
    console.warn("[app] the conversation list could not be loaded", error);
    list = [];
  }
  useConversationStore.getState().setConversationSummaries(list);
  const refreshCall = features.voice.refreshConversationVoiceParticipants;
  if (refreshCall) {
    await Promise.all(
      list.map((c) => Promise.resolve(refreshCall(c.id)).catch((error: unknown) => console.warn("[app] call occupants failed", error))),
    );
  }
  return list;
}

/** Resumes a voice room the page was in before a reload; true when something was resumed. */
async function resumeVoice(servers: Server[], conversations: ConversationSummary[]): Promise<boolean> {
  const record = features.voice.readVoiceResumeRecord?.();
  if (!record) return false;
  if (record.scope === "conversation") {
    if (!conversations.some((c) => c.id === record.roomId) || !features.voice.joinConversationVoice) return false;
    const workspace = useWorkspaceStore.getState();
    workspace.setActiveWorkspace("friends");
    workspace.setSelectedDirectContact(null);
    workspace.setSelectedConversationId(record.roomId);
    await features.voice.joinConversationVoice(record.roomId);
    return true;
  }
  const server = servers.find((s) => s.id === record.serverId);
  if (!server || !features.servers.openServer) return false;
  await features.servers.openServer(server);
  const channel = useServerStore.getState().channels[server.id]?.find((c) => c.id === record.roomId && c.type === "voice");
  if (channel) await features.servers.selectChannel?.(channel);
  return true;
}

/** Opens a server without the servers feature: the selection only, from what the store holds. */
async function openServerFallback(server: Server): Promise<void> {
  useWorkspaceStore.getState().setActiveWorkspace("server");
  useServerStore.getState().setActiveServer(server.id);
  await features.realtime.joinServer?.(server.id);
}

export function openServer(server: Server): Promise<unknown> {
  useVoiceStore.getState().setActiveScreenShare(null);
  return Promise.resolve((features.servers.openServer ?? openServerFallback)(server));
}

/**
 * The first load after sign-in: lists in parallel, then the live connection, then the room
 * or server the user comes back to. `isCurrent` turns false when the workspace went away
 * (sign-out) while this ran; nothing is started after that.
 */
export async function bootWorkspace(isCurrent: () => boolean): Promise<void> {
  const knownBefore = new Set(useServerStore.getState().servers.map((s) => s.id));
  const [loaded, center, , conversations] = await Promise.all([
    serverApi.getAll().then(
      (list) => list,
      (error: unknown) => {
        console.warn("[app] the server list could not be loaded", error);
        return null;
      },
    ),
    notificationApi.getCenter().catch((error: unknown) => {
      console.warn("[app] the notification centre could not be loaded", error);
      return emptyCenter();
    }),
    loadFriendsOverview(),
    loadConversations(),
  ]);
  // Without the server list the workspace shows empty and the live connection waits for
  // the banner's reconnect button.
  if (!loaded || !isCurrent()) return;

  // A server joined while the list was on its way (an invite link opened at sign-in) is not
  // in the answer yet; replacing the list would drop it from under the open workspace.
  const joinedMeanwhile = useServerStore
    .getState()
    .servers.filter((s) => !knownBefore.has(s.id) && !loaded.some((l) => l.id === s.id));
  const servers = [...loaded, ...joinedMeanwhile];
  useNotificationStore.getState().applyCenterSnapshot(center);
  useServerStore.getState().setServers(servers);
  try {
    await features.realtime.startSignalR?.();
  } catch (error) {
    console.warn("[app] the live connection could not be started", error);
  }
  if (!isCurrent()) return;

  let resumed = false;
  try {
    resumed = await resumeVoice(servers, conversations);
  } catch (error) {
    console.warn("[app] resuming the voice session failed", error);
  }
  if (resumed || !isCurrent()) return;

  // An invite opened during the boot already chose the server to show.
  const active = useServerStore.getState().activeServerId;
  if (active !== null && servers.some((s) => s.id === active)) return;
  const first = servers[0];
  if (first) await openServer(first);
}

import { notificationApi } from "../../../lib/api/notificationApi";
import { serverApi } from "../../../lib/api/serverApi";
import { toVoiceParticipant, type Channel, type Server, type VoiceParticipant } from "../../../lib/records";
import { useNotificationStore } from "../../../lib/stores/useNotificationStore";
import { countedMessageArrivals, useReadStateStore } from "../../../lib/stores/useReadStateStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useVoiceStore } from "../../../lib/stores/useVoiceStore";
import { useWorkspaceStore } from "../../../lib/stores/useWorkspaceStore";
import { joinServer } from "../../../lib/realtime";

const FIRST_DIRECTORY_PAGE = 120;

/**
 * Loads everything the views show of one server with nine requests at once. Either all of
 * them answer and the stores are written, or nothing is written and the failure reaches the
 * caller. Gives the channel list.
 */
export async function loadServerSnapshot(serverId: string): Promise<Channel[]> {
  const arrivalsBefore = countedMessageArrivals();
  const [server, categories, channels, members, directory, readStates, roles, commands, voiceState] = await Promise.all([
    serverApi.getServer(serverId),
    serverApi.getChannelCategories(serverId),
    serverApi.getChannels(serverId),
    serverApi.getMembers(serverId),
    serverApi.getMemberDirectoryPage(serverId, null, FIRST_DIRECTORY_PAGE),
    serverApi.getChannelReadStates(serverId),
    serverApi.getRoles(serverId),
    serverApi.getCommands(serverId),
    serverApi.getVoiceState(serverId),
  ]);
  const channelList = Array.isArray(channels) ? channels : [];
  const store = useServerStore.getState();
  store.updateServer(server);
  store.setCategories(serverId, Array.isArray(categories) ? categories : []);
  store.setChannels(serverId, channelList);
  store.setMembers(serverId, Array.isArray(members) ? members : []);
  store.setMemberDirectoryPage(serverId, directory ?? { members: [], nextCursor: null });
  store.setRoles(serverId, Array.isArray(roles) ? roles : []);
  store.setCommands(serverId, Array.isArray(commands) ? commands : []);

  const textIds = channelList.filter((c) => c.type === "text").map((c) => c.id);
  useReadStateStore.getState().setServerSnapshots(textIds, Array.isArray(readStates) ? readStates : []);
  await rereadCountsMissedByTheSnapshot(serverId, textIds, arrivalsBefore);

  const voiceIds = channelList.filter((c) => c.type === "voice").map((c) => c.id);
  const occupants: Record<string, VoiceParticipant[]> = Object.fromEntries(voiceIds.map((id) => [id, []]));
  for (const snapshot of Array.isArray(voiceState) ? voiceState : []) {
    if (snapshot && snapshot.channelId in occupants) {
      occupants[snapshot.channelId] = (Array.isArray(snapshot.participants) ? snapshot.participants : []).map(toVoiceParticipant);
    }
  }
  useVoiceStore.getState().setChannelParticipantsSnapshot(voiceIds, occupants);
  return channelList;
}

const MAX_COUNT_REREADS = 3;

/**
 * A message that arrived while the counts were being read may be missing from them, and writing
 * them has just replaced the count that message raised. Counts read after the arrival include
 * it, so read them again until no message arrives during a read (a few rounds at most). A
 * failed re-read keeps what is shown: the snapshot itself has already succeeded.
 */
async function rereadCountsMissedByTheSnapshot(serverId: string, textIds: string[], since: number): Promise<void> {
  let seen = since;
  for (let round = 0; round < MAX_COUNT_REREADS && countedMessageArrivals() !== seen; round++) {
    seen = countedMessageArrivals();
    try {
      const states = await serverApi.getChannelReadStates(serverId);
      useReadStateStore.getState().setServerSnapshots(textIds, Array.isArray(states) ? states : []);
    } catch (error) {
      console.warn("[servers] reading the unread counts again failed", error);
      return;
    }
  }
}

const firstTextChannel = (channels: readonly Channel[]) => channels.find((c) => c.type === "text")?.id ?? null;

/**
 * After a reload, a selection that points at a channel which is gone (or no longer a text
 * channel) moves to the first text channel. `replaceUnset` also fills an empty active channel.
 */
function repairSelection(channels: readonly Channel[], replaceUnset: boolean): void {
  const store = useServerStore.getState();
  const first = firstTextChannel(channels);
  const isText = (id: string | null) => channels.some((c) => c.id === id && c.type === "text");
  if (!isText(store.activeTextChannelId)) store.setActiveTextChannel(first);
  const active = store.activeChannelId;
  const known = active !== null && channels.some((c) => c.id === active);
  if (!known && (active !== null || replaceUnset)) store.setActiveChannel(first);
}

/** What live structure events run, whether or not the server is the one shown. */
export async function refreshServerStructure(serverId: string): Promise<void> {
  const channels = await loadServerSnapshot(serverId);
  if (useServerStore.getState().activeServerId !== serverId) return;
  repairSelection(channels, false);
}

export async function openServer(server: Server): Promise<void> {
  useVoiceStore.getState().setActiveScreenShare(null);
  useWorkspaceStore.getState().setActiveWorkspace("server");
  useServerStore.getState().setActiveServer(server.id);
  try {
    await joinServer(server.id);
  } catch (error) {
    console.warn("[servers] joining the server's live updates failed", error);
  }
  const channels = await loadServerSnapshot(server.id);
  // The user may have opened another server while this one loaded.
  if (useServerStore.getState().activeServerId !== server.id) return;
  repairSelection(channels, true);
}

export async function selectChannel(channel: Channel): Promise<void> {
  useVoiceStore.getState().setActiveScreenShare(null);
  const servers = useServerStore.getState();
  if (channel.type === "voice") {
    servers.setActiveChannel(channel.id);
    return;
  }
  useReadStateStore.getState().clearCount(channel.id);
  useNotificationStore.getState().markChannelNotificationsAsRead(channel.id);
  notificationApi.markChannelAsRead(channel.id).catch((error: unknown) => {
    console.warn("[servers] marking the channel read failed", error);
  });
  servers.setActiveTextChannel(channel.id);
  servers.setActiveChannel(channel.id);
}

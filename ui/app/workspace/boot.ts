import { conversationApi } from "../../lib/api/conversationApi";
import { notificationApi } from "../../lib/api/notificationApi";
import { serverApi } from "../../lib/api/serverApi";
import type { ConversationSummary, NotificationCenterSnapshot, Server } from "../../lib/records";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useNotificationStore } from "../../lib/stores/useNotificationStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { refreshFriendsOverview } from "../../features/social";
import { refreshConversationVoiceParticipants } from "../../features/voice";

const emptyCenter = (): NotificationCenterSnapshot => ({ notifications: [], channelTagCounts: {}, unreadCount: 0 });

async function loadConversations(): Promise<void> {
  let list: ConversationSummary[];
  try {
    list = await conversationApi.getAll();
  } catch (error) {
    console.warn("[app] the conversation list could not be loaded", error);
    list = [];
  }
  useConversationStore.getState().setConversationSummaries(list);
  // Who is in each conversation's call, each asked on its own; a failure leaves that list empty.
  for (const summary of list) void refreshConversationVoiceParticipants(summary.id);
}

/** What the boot starts: the live connection and the servers feature's opening of a server. */
export interface BootSteps {
  startLive(): Promise<void>;
  openServer(server: Server): Promise<void>;
  /** rejoins the voice room of before a reload; true when that opened a server or conversation */
  resumeVoice?(servers: Server[]): Promise<boolean>;
}

/**
 * The first load after sign-in: lists in parallel, then the live connection, then the first
 * server unless an invite already chose one. `isCurrent` turns false when the workspace went away
 * (sign-out) while this ran; nothing is started after that.
 */
export async function bootWorkspace(isCurrent: () => boolean, steps: BootSteps): Promise<void> {
  const knownBefore = new Set(useServerStore.getState().servers.map((s) => s.id));
  const [loaded, center] = await Promise.all([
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
    refreshFriendsOverview(),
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
    await steps.startLive();
  } catch (error) {
    console.warn("[app] the live connection could not be started", error);
  }
  if (!isCurrent()) return;

  // An invite opened during the boot already chose the server to show.
  const active = useServerStore.getState().activeServerId;
  if (active !== null && servers.some((s) => s.id === active)) return;
  if (steps.resumeVoice) {
    let resumed = false;
    try {
      resumed = await steps.resumeVoice(servers);
    } catch (error) {
      console.warn("[app] rejoining the voice room failed", error);
    }
    if (resumed || !isCurrent()) return;
  }
  const first = servers[0];
  if (first) await steps.openServer(first);
}

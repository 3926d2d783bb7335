import { readChannelTagCounts } from "../api/notificationApi";
import { translate } from "../i18n";
import {
  toNotificationItem,
  type ChannelMessage,
  type ConversationMessage,
  type ReactionSummary,
  type VoiceParticipant,
} from "../records";
import { useAuthStore } from "../stores/useAuthStore";
import { useConversationStore } from "../stores/useConversationStore";
import { useFriendsStore } from "../stores/useFriendsStore";
import { useMessageStore } from "../stores/useMessageStore";
import { useNotificationStore } from "../stores/useNotificationStore";
import { useReadStateStore } from "../stores/useReadStateStore";
import { useServerStore } from "../stores/useServerStore";
import { toast } from "../stores/useToastStore";
import { useVoiceStore } from "../stores/useVoiceStore";
import type { HubLink } from "./hubLink";
import { integrations } from "./integrations";
import { ownUserId } from "./ownUser";
import { flag, isPayload, optionalText, status, text, textOrNull, type Payload } from "./payload";
import { quietMarkRead, refreshConversation, refreshFriends } from "./refresh";
import { applyTyping } from "./typing";

/** Group operations the removal of a server needs (passed in to keep the modules acyclic). */
export interface GroupOperations {
  leaveServer(serverId: string): Promise<void>;
  leaveChannel(channelId: string): Promise<void>;
}

type Handler = (payload: Payload) => void | Promise<void>;

function ignoreFailure(what: string, run: () => unknown): void {
  try {
    void Promise.resolve(run()).catch((error: unknown) => console.warn(`${what} failed`, error));
  } catch (error) {
    console.warn(`${what} failed`, error);
  }
}

const isMessage = (p: Payload, scope: "channelId" | "conversationId") =>
  text(p, "id") !== null && text(p, scope) !== null && text(p, "createdAt") !== null;

const reactionsOf = (p: Payload): ReactionSummary[] | null =>
  Array.isArray(p.reactions) ? (p.reactions as ReactionSummary[]) : null;

function refreshStructure(serverId: string | null): void {
  const refresh = integrations.structureRefresh();
  if (serverId && refresh) ignoreFailure(`reloading server ${serverId}`, () => refresh(serverId));
}

function removeServer(serverId: string, groups: GroupOperations): void {
  const servers = useServerStore.getState();
  const channelIds = new Set((servers.channels[serverId] ?? []).map((c) => c.id));
  const voiceChannel = useVoiceStore.getState().activeChannelId;
  const voice = integrations.voice();
  if (voiceChannel && channelIds.has(voiceChannel) && voice.leaveVoiceChannel) {
    ignoreFailure("leaving voice of a removed server", () => voice.leaveVoiceChannel?.());
  }
  if (servers.activeChannelId && channelIds.has(servers.activeChannelId)) {
    ignoreFailure("leaving the channel of a removed server", () => groups.leaveChannel(servers.activeChannelId!));
  }
  ignoreFailure("leaving the group of a removed server", () => groups.leaveServer(serverId));
  useServerStore.getState().removeServer(serverId);
}

function participantOf(p: Payload, userId: string): VoiceParticipant {
  return {
    userId,
    displayName: text(p, "displayName") ?? userId,
    avatarUrl: text(p, "avatarUrl"),
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}

function profilePropagation(p: Payload): void {
  const userId = text(p, "userId");
  if (!userId) return;
  const displayName = optionalText(p, "displayName");
  const avatarUrl = "avatarUrl" in p ? textOrNull(p, "avatarUrl") : undefined;
  const username = optionalText(p, "username") || undefined;
  const defined = <T extends object>(o: T): T =>
    Object.fromEntries(Object.entries(o).filter(([, v]) => v !== undefined)) as T;

  if (userId === ownUserId()) useAuthStore.getState().updateUser(defined({ displayName, avatarUrl, username }));
  useServerStore.getState().updateMemberProfile(userId, defined({ displayName, avatarUrl, username }));
  const author = defined({ authorDisplayName: displayName, authorAvatarUrl: avatarUrl, authorUsername: username });
  useMessageStore.getState().updateAuthorProfile(userId, author);
  useConversationStore.getState().updateUserProfile(userId, author);
  useFriendsStore.getState().updateUserProfile(userId, defined({ displayName, avatarUrl, username }));
  useVoiceStore.getState().updateUserProfile(userId, defined({ displayName, avatarUrl }));
}

function notificationArrival(payload: Payload): void {
  const item = toNotificationItem(payload);
  if (!item) {
    console.warn("ignoring a live notification without an id or creation time");
    return;
  }
  if (item.actorId !== null && item.actorId === ownUserId()) return;
  const notifications = useNotificationStore.getState();
  if (!item.isRead && item.channelId && item.channelId === useServerStore.getState().activeChannelId) {
    notifications.markNotificationAsRead(item.id);
    void quietMarkRead(item.id);
    return;
  }
  if (!item.isRead && item.conversationId && item.conversationId === useConversationStore.getState().activeConversationId) {
    notifications.markConversationNotificationsAsRead(item.conversationId);
    void quietMarkRead(item.id);
    return;
  }
  notifications.upsertNotification(item);
  if (item.type === "friendRequest" || item.type === "friendAccepted" || item.friendshipId) void refreshFriends();
  const offer = integrations.notificationOffer();
  if (offer) ignoreFailure("offering a desktop notification", () => offer(item));
}

function voiceOccupancy(p: Payload, scope: "channel" | "conversation"): void {
  const scopeId = text(p, scope === "channel" ? "channelId" : "conversationId");
  const userId = text(p, "userId");
  if (!scopeId || !userId) return;
  const voice = useVoiceStore.getState();
  const inRoom =
    scope === "channel"
      ? voice.activeScope === "channel" && voice.activeChannelId === scopeId
      : voice.activeScope === "conversation" && voice.activeConversationId === scopeId;
  if (text(p, "action") === "joined") {
    const participant = participantOf(p, userId);
    if (scope === "channel") voice.upsertChannelParticipant(scopeId, participant);
    else voice.upsertConversationParticipant(scopeId, participant);
    if (inRoom) {
      // The notice carries no live state: for someone already in the room (the user's own
      // entry, usually), the room's mute, speaking and share flags stay as the room set them.
      const live = useVoiceStore.getState().participants.find((entry) => entry.userId === userId);
      const { isMuted, isSpeaking, isScreenSharing, screenShareLabel } = live ?? participant;
      useVoiceStore.getState().addParticipant({ ...participant, isMuted, isSpeaking, isScreenSharing, screenShareLabel });
    }
  } else {
    if (scope === "channel") voice.removeChannelParticipant(scopeId, userId);
    else voice.removeConversationParticipant(scopeId, userId);
    if (inRoom) useVoiceStore.getState().removeParticipant(userId);
  }
}

async function voiceMove(p: Payload): Promise<void> {
  const from = text(p, "fromChannelId");
  const to = text(p, "toChannelId");
  if (!from || !to || useVoiceStore.getState().activeChannelId !== from) return;
  const join = integrations.voice().joinVoiceChannel;
  try {
    if (!join) throw new Error("no voice engine is installed");
    await join(to);
  } catch (error) {
    console.warn("moving to another voice channel failed", error);
    toast.error(translate("signalr.voiceMoveFailed"));
  }
}

function callInvitation(p: Payload): void {
  const conversationId = text(p, "conversationId");
  if (!conversationId || text(p, "actorUserId") === ownUserId()) return;
  void refreshConversation(conversationId);
  const refreshVoice = integrations.voice().refreshConversationVoiceParticipants;
  if (refreshVoice) ignoreFailure("reloading the call's participants", () => refreshVoice(conversationId));
  const actor = (textOrNull(p, "actorDisplayName") ?? "").trim() || translate("common.unknown");
  const label = (textOrNull(p, "conversationName") ?? "").trim() || translate("signalr.voicePingDefaultLabel");
  toast.info(translate("signalr.voicePingInvite", { actor, label }));
}

/** Every event the service pushes, with its effect on the stores. */
function eventTable(groups: GroupOperations): Record<string, Handler> {
  return {
    NewMessage: (p) => {
      if (!isMessage(p, "channelId")) return;
      const message = p as unknown as ChannelMessage;
      // A message delivered twice (a retry after a reconnect) is counted once.
      const known = useMessageStore.getState().messages[message.channelId]?.some((m) => m.id === message.id) ?? false;
      useMessageStore.getState().appendMessage(message);
      if (known) return;
      const me = useAuthStore.getState().user?.id;
      const view = useReadStateStore.getState();
      if (message.authorId !== me && (message.channelId !== view.viewportChannelId || !view.viewportAtBottom)) {
        view.incrementFromMessage(message.channelId, message.id, message.createdAt);
      }
    },
    MessageUpdated: (p) => {
      if (isMessage(p, "channelId")) useMessageStore.getState().updateMessage(p as unknown as ChannelMessage);
    },
    MessageReactionUpdated: (p) => {
      const channelId = text(p, "channelId");
      const messageId = text(p, "messageId");
      const reactions = reactionsOf(p);
      if (channelId && messageId && reactions) useMessageStore.getState().setMessageReactions(channelId, messageId, reactions);
    },
    MessageDeleted: (p) => {
      const channelId = text(p, "channelId");
      const messageId = text(p, "messageId");
      if (channelId && messageId) useMessageStore.getState().deleteMessage(channelId, messageId);
    },
    TypingStarted: (p) => typingEvent(p, "channelId"),
    ConversationTypingStarted: (p) => typingEvent(p, "conversationId"),
    PresenceChanged: (p) => {
      const userId = text(p, "userId");
      if (userId) useServerStore.getState().updateMemberStatus(userId, status(p, "status"));
    },
    FriendPresenceChanged: (p) => {
      const userId = text(p, "userId");
      if (!userId) return;
      useFriendsStore.getState().updateFriendStatus(userId, status(p, "status"));
      useServerStore.getState().updateMemberStatus(userId, status(p, "status"));
    },
    UserProfileUpdated: profilePropagation,
    FriendshipUpdated: (p) => {
      void refreshFriends();
      const conversationId = text(p, "directConversationId");
      if (conversationId) void refreshConversation(conversationId);
    },
    FriendshipRemoved: async (p) => {
      const userId = text(p, "userId");
      if (userId) useFriendsStore.getState().removeFriend(userId);
      await refreshFriends();
    },
    UserBlockUpdated: () => refreshFriends(),
    ChannelLayoutChanged: (p) => refreshStructure(text(p, "serverId")),
    ServerRolesChanged: (p) => refreshStructure(text(p, "serverId")),
    ServerMembersChanged: (p) => refreshStructure(text(p, "serverId")),
    ServerUpdated: (p) => refreshStructure(text(p, "serverId")),
    ServerRemoved: (p) => {
      const serverId = text(p, "serverId");
      if (serverId) removeServer(serverId, groups);
    },
    PlatformAccessRevoked: () => useAuthStore.getState().logout(),
    ServerMuteStateChanged: (p) => {
      const serverId = text(p, "serverId");
      const isMuted = flag(p, "isMuted");
      const me = ownUserId();
      if (!serverId || isMuted === null || !me) return;
      useServerStore.getState().updateMemberMute(serverId, me, isMuted);
      const sync = integrations.voice().syncServerVoiceMuteState;
      if (sync) ignoreFailure("applying the server mute to voice", () => sync(serverId, isMuted));
    },
    VoiceChannelMoveRequested: voiceMove,
    ServerTextMuteStateChanged: (p) => {
      const serverId = text(p, "serverId");
      const isTextMuted = flag(p, "isTextMuted");
      const me = ownUserId();
      if (serverId && isTextMuted !== null && me) useServerStore.getState().updateMemberTextMute(serverId, me, isTextMuted);
    },
    ServerTimeoutStateChanged: (p) => {
      const serverId = text(p, "serverId");
      const userId = text(p, "userId");
      if (serverId && userId) useServerStore.getState().updateMemberTimeout(serverId, userId, text(p, "timedOutUntil"));
    },
    ServerBanStateChanged: (p) => {
      const serverId = text(p, "serverId");
      const me = ownUserId();
      if (serverId && me && text(p, "userId") === me && flag(p, "isActive") === true) removeServer(serverId, groups);
    },
    NotificationCreated: notificationArrival,
    NotificationCountsUpdated: (p) => {
      const unread = p.unreadCount;
      useNotificationStore.getState().applyCountsSnapshot({
        unreadCount: typeof unread === "number" && Number.isFinite(unread) ? unread : 0,
        channelTagCounts: readChannelTagCounts(p.channelTagCounts ?? {}),
      });
    },
    ConversationUpdated: (p) => {
      const conversationId = text(p, "conversationId");
      if (conversationId) void refreshConversation(conversationId);
    },
    ConversationMessageCreated: (p) => {
      if (isMessage(p, "conversationId")) useConversationStore.getState().appendMessage(p as unknown as ConversationMessage);
    },
    ConversationMessageUpdated: (p) => {
      if (isMessage(p, "conversationId")) useConversationStore.getState().updateMessage(p as unknown as ConversationMessage);
    },
    ConversationMessageReactionUpdated: (p) => {
      const conversationId = text(p, "conversationId");
      const messageId = text(p, "messageId");
      const reactions = reactionsOf(p);
      if (conversationId && messageId && reactions) {
        useConversationStore.getState().setConversationMessageReactions(conversationId, messageId, reactions);
      }
    },
    ConversationMessageDeleted: (p) => {
      const conversationId = text(p, "conversationId");
      const messageId = text(p, "messageId");
      if (conversationId && messageId) useConversationStore.getState().deleteMessage(conversationId, messageId);
    },
    VoiceStateChanged: (p) => voiceOccupancy(p, "channel"),
    ConversationVoiceStateChanged: (p) => voiceOccupancy(p, "conversation"),
    ConversationVoicePingReceived: callInvitation,
  };
}

function typingEvent(p: Payload, scope: "channelId" | "conversationId"): void {
  const scopeId = text(p, scope);
  const userId = text(p, "userId");
  if (!scopeId || !userId) return;
  const username = textOrNull(p, "username") ?? "";
  applyTyping(scopeId, { channelId: scopeId, userId, username, displayName: textOrNull(p, "displayName") || username });
}

// Every event this client handles; a test holds it to the service's list.
export const HUB_EVENTS = Object.keys(eventTable({ leaveServer: async () => {}, leaveChannel: async () => {} }));

/**
 * Registers every handler of the event table on a connection. A payload of the wrong shape
 * is reported and skipped; a handler's failure never reaches the hub library.
 */
export function registerEventHandlers(connection: HubLink, groups: GroupOperations): void {
  for (const [event, handler] of Object.entries(eventTable(groups))) {
    connection.on(event, (...args: unknown[]) => {
      const payload = args[0] ?? {};
      if (!isPayload(payload)) {
        console.warn(`ignoring ${event}: its payload is not an object`);
        return;
      }
      try {
        void Promise.resolve(handler(payload)).catch((error: unknown) => console.warn(`handling ${event} failed`, error));
      } catch (error) {
        console.warn(`handling ${event} failed`, error);
      }
    });
  }
}

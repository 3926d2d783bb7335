import type { Id, IsoTime } from "./common";

export interface NotificationActor {
  userId: Id;
  displayName: string;
  avatarUrl: string | null;
}

/** As the service sends it, in lists and in the realtime NotificationCreated event. */
export interface NotificationPayload {
  id: Id;
  type: string;
  actor?: NotificationActor | null;
  friendshipId?: Id | null;
  serverId?: Id | null;
  serverName?: string | null;
  channelId?: Id | null;
  channelName?: string | null;
  messageId?: Id | null;
  conversationId?: Id | null;
  conversationName?: string | null;
  conversationMessageId?: Id | null;
  title?: string | null;
  body?: string | null;
  isRead: boolean;
  createdAt: IsoTime;
  readAt?: IsoTime | null;
}

export type NotificationKind =
  | "channelTag"
  | "reply"
  | "reaction"
  | "friendRequest"
  | "friendAccepted"
  | "conversation"
  | "conversationVoicePing"
  | "system";

export interface NotificationItem {
  id: Id;
  type: NotificationKind;
  rawType: string;
  actorId: Id | null;
  actorDisplayName: string | null;
  actorAvatarUrl: string | null;
  friendshipId: Id | null;
  serverId: Id | null;
  serverName: string | null;
  channelId: Id | null;
  channelName: string | null;
  messageId: Id | null;
  conversationId: Id | null;
  conversationName: string | null;
  conversationMessageId: Id | null;
  title: string | null;
  body: string | null;
  preview: string | null;
  isRead: boolean;
  createdAt: IsoTime;
  readAt: IsoTime | null;
}

const KIND_BY_RAW_TYPE: Record<string, NotificationKind> = {
  user_tagged: "channelTag",
  role_tagged: "channelTag",
  reply_received: "reply",
  message_reacted: "reaction",
  conversation_message_reacted: "reaction",
  friend_request_received: "friendRequest",
  friend_request_accepted: "friendAccepted",
  conversation_message_received: "conversation",
  conversation_member_added: "conversation",
  conversation_voice_ping: "conversationVoicePing",
};

export function notificationKind(rawType: string): NotificationKind {
  return Object.hasOwn(KIND_BY_RAW_TYPE, rawType) ? KIND_BY_RAW_TYPE[rawType]! : "system";
}

const str = (v: unknown): string | null => (typeof v === "string" ? v : null);

/**
 * The client form of a payload. Gives null for a payload without an id or creation time:
 * such an entry cannot be sorted, deduplicated or marked read, so lists skip it.
 */
export function toNotificationItem(payload: unknown): NotificationItem | null {
  if (typeof payload !== "object" || payload === null) return null;
  const p = payload as Record<string, unknown>;
  const id = str(p.id);
  const createdAt = str(p.createdAt);
  if (!id || !createdAt) return null;
  const rawType = str(p.type) ?? "";
  const actor = typeof p.actor === "object" && p.actor !== null ? (p.actor as Record<string, unknown>) : null;
  const body = str(p.body);
  return {
    id,
    type: notificationKind(rawType),
    rawType,
    actorId: str(actor?.userId),
    actorDisplayName: str(actor?.displayName),
    actorAvatarUrl: str(actor?.avatarUrl),
    friendshipId: str(p.friendshipId),
    serverId: str(p.serverId),
    serverName: str(p.serverName),
    channelId: str(p.channelId),
    channelName: str(p.channelName),
    messageId: str(p.messageId),
    conversationId: str(p.conversationId),
    conversationName: str(p.conversationName),
    conversationMessageId: str(p.conversationMessageId),
    title: str(p.title),
    body,
    preview: body,
    isRead: p.isRead === true,
    createdAt,
    readAt: str(p.readAt),
  };
}

export interface ChannelReadState {
  channelId: Id;
  unreadCount: number;
  firstUnreadAt: IsoTime | null;
  firstUnreadMessageId: Id | null;
  lastReadAt: IsoTime | null;
  lastReadMessageId: Id | null;
}

/** Negative or unreadable unread counts are held as 0. */
export function normaliseReadState(state: ChannelReadState): ChannelReadState {
  const count = typeof state.unreadCount === "number" && Number.isFinite(state.unreadCount) ? state.unreadCount : 0;
  return {
    channelId: state.channelId,
    unreadCount: Math.max(0, count),
    firstUnreadAt: state.firstUnreadAt ?? null,
    firstUnreadMessageId: state.firstUnreadMessageId ?? null,
    lastReadAt: state.lastReadAt ?? null,
    lastReadMessageId: state.lastReadMessageId ?? null,
  };
}

export interface NotificationCenterSnapshot {
  notifications: NotificationItem[];
  channelTagCounts: Record<Id, number>;
  unreadCount: number;
}

export type MarkReadBody =
  | { notificationIds: Id[] }
  | { channelId: Id }
  | { conversationId: Id }
  | { markAll: true };

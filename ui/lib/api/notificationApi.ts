import type { MarkReadBody, NotificationCenterSnapshot, NotificationItem } from "../records";
import { toNotificationItem } from "../records";
import { api } from "./client";

/** A bare list or `{notifications: [...]}`; anything else is an empty list. */
export function readNotificationList(body: unknown): NotificationItem[] {
  const list = Array.isArray(body)
    ? body
    : typeof body === "object" && body !== null && Array.isArray((body as { notifications?: unknown }).notifications)
      ? ((body as { notifications: unknown[] }).notifications)
      : [];
  const items: NotificationItem[] = [];
  for (const entry of list) {
    const item = toNotificationItem(entry);
    if (item) items.push(item);
    else console.warn("skipping a notification without an id or creation time");
  }
  return items;
}

export function readUnreadCount(body: unknown): number {
  const n = typeof body === "object" && body !== null ? (body as { unreadCount?: unknown }).unreadCount : undefined;
  return typeof n === "number" && Number.isFinite(n) ? n : 0;
}

/**
 * Channel mention counts arrive as a list of {channelId, count}, as {channelTagCounts}, or
 * as a plain map of numbers; only counts above 0 are kept.
 */
export function readChannelTagCounts(body: unknown): Record<string, number> {
  const out: Record<string, number> = {};
  const keep = (channelId: unknown, count: unknown) => {
    if (typeof channelId === "string" && typeof count === "number" && Number.isFinite(count) && count > 0)
      out[channelId] = count;
  };
  if (Array.isArray(body)) {
    for (const entry of body) {
      if (typeof entry === "object" && entry !== null) {
        const e = entry as { channelId?: unknown; count?: unknown };
        keep(e.channelId, e.count);
      }
    }
    return out;
  }
  if (typeof body !== "object" || body === null) return out;
  const wrapped = (body as { channelTagCounts?: unknown }).channelTagCounts;
  if (wrapped !== undefined) return readChannelTagCounts(wrapped);
  for (const [channelId, count] of Object.entries(body)) keep(channelId, count);
  return out;
}

const none = (p: Promise<unknown>) => p.then(() => undefined);

export const notificationApi = {
  getNotifications: async () => readNotificationList((await api.get<unknown>("/notifications")).data),
  getUnreadCount: async () => readUnreadCount((await api.get<unknown>("/notifications/unread-count")).data),
  getChannelTagCounts: async () =>
    readChannelTagCounts((await api.get<unknown>("/notifications/channel-tag-counts")).data),
  getCenter: async (): Promise<NotificationCenterSnapshot> => {
    const [notifications, channelTagCounts, unreadCount] = await Promise.all([
      notificationApi.getNotifications(),
      notificationApi.getChannelTagCounts(),
      notificationApi.getUnreadCount(),
    ]);
    return { notifications, channelTagCounts, unreadCount };
  },
  markRead: (body: MarkReadBody) => none(api.post("/notifications/read", body)),
  markAsRead: (id: string) => notificationApi.markRead({ notificationIds: [id] }),
  markChannelAsRead: (channelId: string) => notificationApi.markRead({ channelId }),
  markConversationAsRead: (conversationId: string) => notificationApi.markRead({ conversationId }),
  markAllAsRead: () => notificationApi.markRead({ markAll: true }),
};

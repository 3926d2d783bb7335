import { create } from "zustand";
import type { NotificationCenterSnapshot, NotificationItem } from "../records";
import type { IdMap } from "./maps";

export interface NotificationFields {
  /** always newest first by creation time */
  notifications: NotificationItem[];
  /** channel id -> mention count; only counts above 0 are held */
  channelTagCounts: IdMap<number>;
  unreadCount: number;
  hydrated: boolean;
}

export interface NotificationState extends NotificationFields {
  applyCenterSnapshot(snapshot: NotificationCenterSnapshot): void;
  setNotifications(list: NotificationItem[]): void;
  setUnreadCount(n: number): void;
  applyCountsSnapshot(snapshot: { unreadCount: number; channelTagCounts: IdMap<number> }): void;
  upsertNotification(item: NotificationItem): void;
  removeNotification(id: string): void;
  setChannelTagCounts(map: IdMap<number>): void;
  setChannelTagCount(channelId: string, n: number): void;
  incrementChannelTagCount(channelId: string, n?: number): void;
  decrementChannelTagCount(channelId: string, n?: number): void;
  markNotificationAsRead(id: string): void;
  markChannelNotificationsAsRead(channelId: string): void;
  markConversationNotificationsAsRead(conversationId: string): void;
  markAllNotificationsAsRead(): void;
  reset(): void;
}

export const notificationDefaults = (): NotificationFields => ({
  notifications: [],
  channelTagCounts: {},
  unreadCount: 0,
  hydrated: false,
});

const count = (n: unknown): number => (typeof n === "number" && Number.isFinite(n) ? n : 0);
const atLeastZero = (n: unknown) => Math.max(0, count(n));

function positiveCounts(map: IdMap<number>): IdMap<number> {
  const out: IdMap<number> = {};
  for (const [key, n] of Object.entries(map ?? {})) if (count(n) > 0) out[key] = n;
  return out;
}

function timeOf(item: NotificationItem): number {
  const t = Date.parse(item.createdAt);
  return Number.isNaN(t) ? Number.NEGATIVE_INFINITY : t;
}

/** Newest first; the sort is stable so items created at the same moment keep their order. */
const newestFirst = (a: NotificationItem, b: NotificationItem) => timeOf(b) - timeOf(a);

/**
 * Puts an item where it belongs in a list already sorted newest first. Live notifications
 * are almost always the newest, so the search from the front ends at once.
 */
function insertSorted(list: NotificationItem[], item: NotificationItem): NotificationItem[] {
  const t = timeOf(item);
  let at = 0;
  while (at < list.length && timeOf(list[at]!) > t) at++;
  return at === 0 ? [item].concat(list) : list.slice(0, at).concat([item], list.slice(at));
}

/**
 * Ids of the held notifications, trusted only for the exact list they were read from, so a
 * live notification finds its earlier copy without walking the whole list.
 */
const heldIds = { list: null as NotificationItem[] | null, ids: new Set<string>() };

function idsOf(list: NotificationItem[]): Set<string> {
  if (heldIds.list !== list) {
    heldIds.list = list;
    heldIds.ids = new Set(list.map((item) => item.id));
  }
  return heldIds.ids;
}

function decrementTag(map: IdMap<number>, channelId: string | null, by: number): IdMap<number> {
  if (!channelId || !Object.hasOwn(map, channelId)) return map;
  const next = { ...map };
  const left = count(map[channelId]) - by;
  if (left > 0) next[channelId] = left;
  else delete next[channelId];
  return next;
}

const readNow = (item: NotificationItem, now: string): NotificationItem => ({
  ...item,
  isRead: true,
  readAt: item.readAt ?? now,
});

export const useNotificationStore = create<NotificationState>()((set) => ({
  ...notificationDefaults(),

  applyCenterSnapshot: (snapshot) =>
    set({
      notifications: [...(snapshot.notifications ?? [])].sort(newestFirst),
      channelTagCounts: positiveCounts(snapshot.channelTagCounts),
      unreadCount: atLeastZero(snapshot.unreadCount),
      hydrated: true,
    }),
  setNotifications: (list) =>
    set({
      notifications: [...list].sort(newestFirst),
      unreadCount: list.filter((item) => !item.isRead).length,
      hydrated: true,
    }),
  setUnreadCount: (n) => set({ unreadCount: atLeastZero(n), hydrated: true }),
  applyCountsSnapshot: (snapshot) =>
    set({
      unreadCount: atLeastZero(snapshot.unreadCount),
      channelTagCounts: positiveCounts(snapshot.channelTagCounts),
      hydrated: true,
    }),

  upsertNotification: (item) =>
    set((s) => {
      const ids = idsOf(s.notifications);
      const at = ids.has(item.id) ? s.notifications.findIndex((existing) => existing.id === item.id) : -1;
      const previous = at >= 0 ? s.notifications[at]! : null;
      let unreadCount = s.unreadCount;
      if (!item.isRead && (!previous || previous.isRead)) unreadCount += 1;
      else if (item.isRead && previous && !previous.isRead) unreadCount = Math.max(0, unreadCount - 1);
      let notifications: NotificationItem[];
      if (previous && timeOf(previous) === timeOf(item)) {
        notifications = s.notifications.slice();
        notifications[at] = item;
      } else {
        const rest = at >= 0 ? s.notifications.slice(0, at).concat(s.notifications.slice(at + 1)) : s.notifications;
        notifications = insertSorted(rest, item);
      }
      ids.add(item.id);
      heldIds.list = notifications;
      return { notifications, unreadCount, hydrated: true };
    }),
  removeNotification: (id) =>
    set((s) => {
      const notifications = s.notifications.filter((item) => item.id !== id);
      return notifications.length === s.notifications.length ? s : { notifications };
    }),

  setChannelTagCounts: (map) => set({ channelTagCounts: positiveCounts(map), hydrated: true }),
  setChannelTagCount: (channelId, n) =>
    set((s) => {
      if (count(n) <= 0) {
        if (!Object.hasOwn(s.channelTagCounts, channelId)) return s;
        const next = { ...s.channelTagCounts };
        delete next[channelId];
        return { channelTagCounts: next };
      }
      return s.channelTagCounts[channelId] === n ? s : { channelTagCounts: { ...s.channelTagCounts, [channelId]: n } };
    }),
  incrementChannelTagCount: (channelId, n = 1) =>
    set((s) => {
      const value = Math.max(0, count(s.channelTagCounts[channelId]) + count(n));
      const next = { ...s.channelTagCounts };
      if (value > 0) next[channelId] = value;
      else delete next[channelId];
      return { channelTagCounts: next };
    }),
  decrementChannelTagCount: (channelId, n = 1) =>
    set((s) => {
      const next = decrementTag(s.channelTagCounts, channelId, count(n));
      return next === s.channelTagCounts ? s : { channelTagCounts: next };
    }),

  markNotificationAsRead: (id) =>
    set((s) => {
      const at = s.notifications.findIndex((item) => item.id === id);
      const item = at >= 0 ? s.notifications[at]! : null;
      if (!item || item.isRead) return s;
      const notifications = s.notifications.slice();
      notifications[at] = readNow(item, new Date().toISOString());
      return {
        notifications,
        channelTagCounts: decrementTag(s.channelTagCounts, item.channelId, 1),
        unreadCount: Math.max(0, s.unreadCount - 1),
      };
    }),
  markChannelNotificationsAsRead: (channelId) =>
    set((s) => {
      const now = new Date().toISOString();
      let changed = 0;
      const notifications = s.notifications.map((item) => {
        if (item.isRead || item.channelId !== channelId) return item;
        changed++;
        return readNow(item, now);
      });
      const hasTag = Object.hasOwn(s.channelTagCounts, channelId);
      if (changed === 0 && !hasTag) return s;
      const channelTagCounts = { ...s.channelTagCounts };
      delete channelTagCounts[channelId];
      return {
        notifications: changed > 0 ? notifications : s.notifications,
        channelTagCounts,
        unreadCount: Math.max(0, s.unreadCount - changed),
      };
    }),
  markConversationNotificationsAsRead: (conversationId) =>
    set((s) => {
      const now = new Date().toISOString();
      let changed = 0;
      const notifications = s.notifications.map((item) => {
        if (item.isRead || item.conversationId !== conversationId) return item;
        changed++;
        return readNow(item, now);
      });
      if (changed === 0) return s;
      return { notifications, unreadCount: Math.max(0, s.unreadCount - changed) };
    }),
  markAllNotificationsAsRead: () =>
    set((s) => {
      const now = new Date().toISOString();
      return {
        notifications: s.notifications.map((item) => (item.isRead ? item : readNow(item, now))),
        channelTagCounts: {},
        unreadCount: 0,
      };
    }),
  reset: () => set(notificationDefaults()),
}));

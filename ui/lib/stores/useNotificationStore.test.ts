import { beforeEach, describe, expect, it } from "vitest";
import { notification as item } from "./testFixtures";
import { useNotificationStore } from "./useNotificationStore";

const store = () => useNotificationStore.getState();

beforeEach(() => store().reset());

describe("useNotificationStore", () => {
  it("applyCenterSnapshot sorts newest first, keeps positive tag counts and clamps unread", () => {
    store().applyCenterSnapshot({
      notifications: [item("old", { createdAt: "2024-01-01T00:00:00Z" }), item("new", { createdAt: "2024-06-01T00:00:00Z" })],
      channelTagCounts: { c1: 2, c2: 0, c3: -1 },
      unreadCount: -4,
    });
    expect(store().notifications.map((n) => n.id)).toEqual(["new", "old"]);
    expect(store().channelTagCounts).toEqual({ c1: 2 });
    expect(store().unreadCount).toBe(0);
    expect(store().hydrated).toBe(true);
  });

  it.each([
    ["a new unread item", null, { isRead: false }, 1],
    ["a new read item", null, { isRead: true }, 0],
    ["an unread item replacing a read one", { isRead: true }, { isRead: false }, 1],
    ["a read item replacing an unread one", { isRead: false }, { isRead: true }, -1],
    ["an unread item replacing an unread one", { isRead: false }, { isRead: false }, 0],
  ])("upsertNotification of %s moves unreadCount by %s", (_name, held, incoming, delta) => {
    if (held) store().setNotifications([item("n1", held)]);
    const before = store().unreadCount;
    store().upsertNotification(item("n1", incoming));
    expect(store().unreadCount - before).toBe(delta);
    expect(store().notifications.filter((n) => n.id === "n1")).toHaveLength(1);
  });

  it("upsertNotification files an item by its time among the held ones", () => {
    store().setNotifications([
      item("a", { createdAt: "2024-03-01T00:00:00Z" }),
      item("c", { createdAt: "2024-01-01T00:00:00Z" }),
    ]);
    store().upsertNotification(item("b", { createdAt: "2024-02-01T00:00:00Z" }));
    store().upsertNotification(item("d", { createdAt: "2024-04-01T00:00:00Z" }));
    expect(store().notifications.map((n) => n.id)).toEqual(["d", "a", "b", "c"]);
  });

  it("markNotificationAsRead lowers the counts once and leaves a read item alone", () => {
    store().applyCenterSnapshot({ notifications: [item("n1"), item("n2", { channelId: "c2" })], channelTagCounts: { c1: 1, c2: 3 }, unreadCount: 2 });
    store().markNotificationAsRead("n1");
    expect(store().channelTagCounts).toEqual({ c2: 3 });
    expect(store().unreadCount).toBe(1);
    expect(store().notifications.find((n) => n.id === "n1")).toMatchObject({ isRead: true, readAt: expect.any(String) });
    const before = store();
    store().markNotificationAsRead("n1");
    store().markNotificationAsRead("missing");
    expect(store()).toBe(before);
  });

  it("marks a channel's or a conversation's items read in one go", () => {
    store().applyCenterSnapshot({
      notifications: [
        item("a"),
        item("b", { readAt: "2024-01-01T00:00:00Z" }),
        item("c", { channelId: null, conversationId: "d1" }),
        item("d", { channelId: "c2" }),
      ],
      channelTagCounts: { c1: 5, c2: 1 },
      unreadCount: 4,
    });
    store().markChannelNotificationsAsRead("c1");
    expect(store().unreadCount).toBe(2);
    expect(store().channelTagCounts).toEqual({ c2: 1 });
    expect(store().notifications.find((n) => n.id === "b")!.readAt).toBe("2024-01-01T00:00:00Z");
    store().markConversationNotificationsAsRead("d1");
    expect(store().unreadCount).toBe(1);
    store().markAllNotificationsAsRead();
    expect([store().unreadCount, store().channelTagCounts, store().notifications.every((n) => n.isRead)]).toEqual([0, {}, true]);
  });

  it.each([
    ["set to 0 removes", () => store().setChannelTagCount("c1", 0), {}],
    ["set to -2 removes", () => store().setChannelTagCount("c1", -2), {}],
    ["increment adds", () => store().incrementChannelTagCount("c1"), { c1: 3 }],
    ["increment by a negative stops at 0", () => store().incrementChannelTagCount("c1", -5), {}],
    ["decrement to 0 removes", () => store().decrementChannelTagCount("c1", 2), {}],
    ["decrement of an unknown channel", () => store().decrementChannelTagCount("c9"), { c1: 2 }],
  ])("channel tag count: %s", (_name, act, expected) => {
    store().setChannelTagCounts({ c1: 2 });
    act();
    expect(store().channelTagCounts).toEqual(expected);
  });

  it("reset restores the defaults including hydrated", () => {
    store().setUnreadCount(3);
    store().reset();
    expect([store().unreadCount, store().hydrated]).toEqual([0, false]);
  });
});

import { describe, expect, it } from "vitest";
import { readPinnedList } from "./messageApi";
import { readChannelTagCounts, readNotificationList, readUnreadCount } from "./notificationApi";

describe("reading loosely shaped answers", () => {
  it.each([
    ["a list of entries", [{ channelId: "c1", count: 2 }, { channelId: "c2", count: 0 }, { channelId: 3, count: 1 }, { channelId: "c4", count: "5" }], { c1: 2 }],
    ["a wrapped list", { channelTagCounts: [{ channelId: "c1", count: 4 }] }, { c1: 4 }],
    ["a wrapped map", { channelTagCounts: { c1: 1, c2: -1 } }, { c1: 1 }],
    ["a plain map", { c1: 3, c2: "x" }, { c1: 3 }],
    ["nothing usable", "oops", {}],
  ])("channel tag counts from %s", (_name, body, expected) => {
    expect(readChannelTagCounts(body)).toEqual(expected);
  });

  it.each([
    [[{ id: "n1", type: "reply_received", isRead: false, createdAt: "2024-01-01T00:00:00Z" }, { id: "bad" }], ["n1"]],
    [{ notifications: [{ id: "n2", type: "x", isRead: true, createdAt: "2024-01-01T00:00:00Z" }] }, ["n2"]],
    [{ items: [] }, []],
    [null, []],
  ])("notification list %#", (body, ids) => {
    expect(readNotificationList(body).map((n) => n.id)).toEqual(ids);
  });

  it.each([
    [{ unreadCount: 4 }, 4],
    [{ unreadCount: "4" }, 0],
    [[], 0],
  ])("unread count from %j", (body, expected) => {
    expect(readUnreadCount(body)).toBe(expected);
  });

  it.each([
    [[{ id: "m1" }], ["m1"]],
    [{ messages: [{ id: "m2" }] }, ["m2"]],
    [{ items: [{ id: "m3" }] }, ["m3"]],
    [{ something: 1 }, []],
  ])("pins from %j", (body, ids) => {
    expect(readPinnedList(body).map((m) => m.id)).toEqual(ids);
  });
});

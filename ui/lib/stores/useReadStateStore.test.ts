import { beforeEach, describe, expect, it } from "vitest";
import type { ChannelReadState } from "../records";
import { useReadStateStore } from "./useReadStateStore";

const store = () => useReadStateStore.getState();
const snap = (channelId: string, extra: Partial<ChannelReadState> = {}): ChannelReadState => ({
  channelId,
  unreadCount: 0,
  firstUnreadAt: null,
  firstUnreadMessageId: null,
  lastReadAt: null,
  lastReadMessageId: null,
  ...extra,
});

beforeEach(() => store().reset());

describe("useReadStateStore", () => {
  it("setServerSnapshots applies each listed channel's snapshot, or clears it", () => {
    store().applySnapshot(snap("c2", { unreadCount: 4, lastReadMessageId: "m1" }));
    store().setServerSnapshots(["c1", "c2"], [snap("c1", { unreadCount: -3, firstUnreadAt: "t1" }), snap("c9", { unreadCount: 8 })]);
    expect(store().counts).toEqual({ c1: 0, c2: 0 });
    expect(store().firstUnreadAt).toEqual({ c1: "t1" });
    expect(store().lastReadMessageId).toEqual({});
    expect(store().counts.c9).toBeUndefined();
  });

  it("incrementFromMessage sets the first unread only once", () => {
    store().incrementFromMessage("c1", "m1", "t1");
    store().incrementFromMessage("c1", "m2", "t2");
    expect([store().counts.c1, store().firstUnreadMessageId.c1, store().firstUnreadAt.c1]).toEqual([2, "m1", "t1"]);
    store().clearCount("c1");
    expect([store().counts.c1, store().firstUnreadMessageId.c1]).toEqual([0, "m1"]);
  });

  it("setViewportState is a no-op when nothing changes", () => {
    store().setViewportState("c1", true);
    const before = store();
    store().setViewportState("c1", true);
    expect(store()).toBe(before);
  });
});

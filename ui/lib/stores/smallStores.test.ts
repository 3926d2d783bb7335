import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useFriendsStore } from "./useFriendsStore";
import { PRESENCE_STORAGE_KEY, usePresenceStore } from "./usePresenceStore";
import { useRealtimeStore } from "./useRealtimeStore";
import { TOAST_LIFETIME_MS, toast, useToastStore } from "./useToastStore";
import { useWorkspaceStore } from "./useWorkspaceStore";

beforeEach(() => {
  useWorkspaceStore.getState().reset();
  useRealtimeStore.getState().reset();
  useFriendsStore.getState().reset();
  usePresenceStore.getState().reset();
  useToastStore.setState({ toasts: [] });
});
afterEach(() => vi.useRealTimers());

describe("useWorkspaceStore", () => {
  it("the three selections exclude each other", () => {
    const ws = () => useWorkspaceStore.getState();
    ws().setSelectedFriendId("f1");
    ws().setSelectedDirectContact({ userId: "u2", directConversationId: null });
    expect([ws().selectedFriendId, ws().selectedConversationId]).toEqual([null, null]);
    ws().updateSelectedDirectConversationId("u9", "d9");
    expect(ws().selectedConversationId).toBeNull();
    ws().updateSelectedDirectConversationId("u2", "d2");
    expect(ws().selectedConversationId).toBe("d2");
    expect(ws().selectedDirectContact).toEqual({ userId: "u2", directConversationId: "d2" });
    ws().setSelectedConversationId("d3");
    expect([ws().selectedDirectContact, ws().selectedConversationId]).toEqual([null, "d3"]);
  });
});

describe("useRealtimeStore typing", () => {
  it("puts the latest typist last and clears one user", () => {
    const rt = () => useRealtimeStore.getState();
    const entry = (userId: string) => ({ channelId: "c1", userId, username: userId, displayName: userId });
    rt().setTyping("c1", entry("a"));
    rt().setTyping("c1", entry("b"));
    rt().setTyping("c1", entry("a"));
    expect(rt().typing.c1!.map((e) => e.userId)).toEqual(["b", "a"]);
    rt().clearTyping("c1", "b");
    rt().clearTyping("c1", "a");
    expect(rt().typing).toEqual({});
  });
});

describe("useFriendsStore", () => {
  it("updateUserProfile replaces present fields in every list", () => {
    const fs = () => useFriendsStore.getState();
    const person = { userId: "u1", username: "ada", displayName: "Ada", avatarUrl: null };
    fs().applyOverview({
      friends: [{ ...person, status: "online", directConversationId: null, friendsSince: null }],
      incomingRequests: [{ friendshipId: "f1", createdAt: "t", user: { ...person, status: "online" } }],
      outgoingRequests: [],
      blockedUsers: [person],
      blockedByUsers: [],
    });
    fs().setSearchResults([{ ...person, status: "online", relationshipState: "friends", friendshipId: null }]);
    fs().updateUserProfile("u1", { displayName: "Ada L." });
    expect([
      fs().friends[0]!.displayName,
      fs().incomingRequests[0]!.user.displayName,
      fs().blockedUsers[0]!.displayName,
      fs().searchResults[0]!.displayName,
      fs().friends[0]!.username,
    ]).toEqual(["Ada L.", "Ada L.", "Ada L.", "Ada L.", "ada"]);
    expect(fs().overviewLoaded).toBe(true);
  });
});

describe("usePresenceStore", () => {
  it("stores the preference and forgets it on reset", () => {
    usePresenceStore.getState().setPreference("dnd");
    expect(localStorage.getItem(PRESENCE_STORAGE_KEY)).toBe("dnd");
    usePresenceStore.getState().reset();
    expect([usePresenceStore.getState().preference, localStorage.getItem(PRESENCE_STORAGE_KEY)]).toEqual(["online", null]);
  });
});

describe("useToastStore", () => {
  it("each toast leaves after its lifetime; remove drops it at once", () => {
    vi.useFakeTimers();
    const first = toast.error("boom");
    toast.success("done");
    expect(useToastStore.getState().toasts.map((t) => [t.message, t.type])).toEqual([
      ["boom", "error"],
      ["done", "success"],
    ]);
    useToastStore.getState().remove(first);
    expect(useToastStore.getState().toasts).toHaveLength(1);
    vi.advanceTimersByTime(TOAST_LIFETIME_MS);
    expect(useToastStore.getState().toasts).toEqual([]);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { writeStoredUser } from "../api/persistedSession";
import type { CurrentUser } from "../records";
import { channelMessage, member, participant } from "../stores/testFixtures";
import { useAuthStore } from "../stores/useAuthStore";
import { useConversationStore } from "../stores/useConversationStore";
import { useFriendsStore } from "../stores/useFriendsStore";
import { useMessageStore } from "../stores/useMessageStore";
import { useNotificationStore } from "../stores/useNotificationStore";
import { useReadStateStore } from "../stores/useReadStateStore";
import { useRealtimeStore } from "../stores/useRealtimeStore";
import { useServerStore } from "../stores/useServerStore";
import { useToastStore } from "../stores/useToastStore";
import { useVoiceStore } from "../stores/useVoiceStore";
import { registerEventHandlers, type GroupOperations } from "./events";
import { FakeLink } from "./fakeLink";
import { installVoiceLink, onNotificationArrival, onServerStructureChange } from "./integrations";

const me: CurrentUser = {
  id: "me",
  username: "me",
  displayName: "Me",
  email: "me@example.com",
  avatarUrl: null,
  status: "online",
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};

let link: FakeLink;
let groups: GroupOperations & { calls: string[] };
let requests: string[];

beforeEach(() => {
  link = new FakeLink();
  groups = {
    calls: [],
    leaveServer: async (id) => void groups.calls.push(`leaveServer ${id}`),
    leaveChannel: async (id) => void groups.calls.push(`leaveChannel ${id}`),
  };
  registerEventHandlers(link, groups);
  localStorage.setItem("accessToken", "access");
  writeStoredUser(me);
  useAuthStore.setState({ user: me, isAuthenticated: true });
  requests = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const path = new URL(url).pathname;
      requests.push(`${init.method ?? "GET"} ${path}${init.body ? ` ${String(init.body)}` : ""}`);
      if (path === "/api/friends") return Response.json({ friends: [{ userId: "bob" }] });
      if (path.startsWith("/api/conversations/")) return Response.json({ id: path.split("/").pop(), type: "group" });
      if (path === "/api/notifications/read") return new Response(null, { status: 204 });
      return new Response("{}", { status: 404 });
    }),
  );
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  onServerStructureChange(null);
  installVoiceLink(null);
  onNotificationArrival(null);
  for (const store of [useServerStore, useMessageStore, useConversationStore, useFriendsStore, useRealtimeStore, useNotificationStore, useReadStateStore, useToastStore]) {
    (store.getState() as { reset?: () => void }).reset?.();
  }
  useToastStore.setState({ toasts: [] });
  useVoiceStore.getState().resetAll();
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

it("handles every event of the table", () => {
  expect(link.events().sort()).toEqual(
    [
      "NewMessage", "MessageUpdated", "MessageReactionUpdated", "MessageDeleted", "TypingStarted", "PresenceChanged",
      "FriendPresenceChanged", "UserProfileUpdated", "FriendshipUpdated", "FriendshipRemoved", "UserBlockUpdated",
      "ChannelLayoutChanged", "ServerRolesChanged", "ServerMembersChanged", "ServerUpdated", "ServerRemoved",
      "PlatformAccessRevoked", "ServerMuteStateChanged", "VoiceChannelMoveRequested", "ServerTextMuteStateChanged",
      "ServerTimeoutStateChanged", "ServerBanStateChanged", "NotificationCreated", "NotificationCountsUpdated",
      "ConversationUpdated", "ConversationMessageCreated", "ConversationMessageUpdated",
      "ConversationMessageReactionUpdated", "ConversationMessageDeleted", "ConversationTypingStarted",
      "VoiceStateChanged", "ConversationVoiceStateChanged", "ConversationVoicePingReceived",
    ].sort(),
  );
});

describe("typing", () => {
  it("keeps one entry while a user keeps typing and clears it 3 seconds after the last signal", async () => {
    vi.useFakeTimers();
    const typing = { channelId: "c1", userId: "bob", username: "bob", displayName: "Bob" };
    link.emit("TypingStarted", typing);
    await vi.advanceTimersByTimeAsync(2000);
    link.emit("TypingStarted", typing);
    link.emit("ConversationTypingStarted", { conversationId: "d1", userId: "bob", username: "bob", displayName: "" });
    expect(useRealtimeStore.getState().typing.c1).toEqual([typing]);
    await vi.advanceTimersByTimeAsync(2999);
    expect(useRealtimeStore.getState().typing.c1).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(useRealtimeStore.getState().typing.c1).toBeUndefined();
  });

  it("names a typist without a display name by the username, and the conversation by its id", () => {
    link.emit("ConversationTypingStarted", { conversationId: "d1", userId: "bob", username: "bob", displayName: "" });
    expect(useRealtimeStore.getState().typing.d1).toEqual([{ channelId: "d1", userId: "bob", username: "bob", displayName: "bob" }]);
  });
});

describe("notifications", () => {
  const payload = (extra: Record<string, unknown> = {}) => ({
    id: "n1",
    type: "user_tagged",
    createdAt: "2024-05-01T10:00:00Z",
    isRead: false,
    channelId: "c9",
    actor: { userId: "bob", displayName: "Bob" },
    ...extra,
  });

  it("ignores a notification of my own doing", () => {
    link.emit("NotificationCreated", payload({ actor: { userId: "me" } }));
    expect(useNotificationStore.getState().notifications).toEqual([]);
    expect(useNotificationStore.getState().unreadCount).toBe(0);
  });

  it("marks read at once, quietly, what belongs to the channel on screen", async () => {
    useServerStore.getState().setActiveChannel("c9");
    link.emit("NotificationCreated", payload());
    await vi.waitFor(() => expect(requests).toContain('POST /api/notifications/read {"notificationIds":["n1"]}'));
    expect(useNotificationStore.getState().unreadCount).toBe(0);
  });

  it("marks read what belongs to the conversation on screen", async () => {
    useConversationStore.getState().setActiveConversation("d1");
    link.emit("NotificationCreated", payload({ channelId: null, conversationId: "d1" }));
    await vi.waitFor(() => expect(requests).toHaveLength(1));
    expect(useNotificationStore.getState().unreadCount).toBe(0);
  });

  it("keeps and offers any other, and reloads friends for a friend request", async () => {
    const offered: string[] = [];
    onNotificationArrival((item) => void offered.push(item.id));
    link.emit("NotificationCreated", payload({ type: "friend_request", friendshipId: "f1" }));
    expect(useNotificationStore.getState().unreadCount).toBe(1);
    expect(offered).toEqual(["n1"]);
    await vi.waitFor(() => expect(useFriendsStore.getState().friends).toHaveLength(1));
  });

  it.each([
    { label: "numbers", payload: { unreadCount: 4, channelTagCounts: { c1: 2, c2: 0 } }, unread: 4, tags: { c1: 2 } },
    { label: "junk", payload: { unreadCount: "many", channelTagCounts: "x" }, unread: 0, tags: {} },
    { label: "a list of counts", payload: { unreadCount: 1, channelTagCounts: [{ channelId: "c3", count: 1 }] }, unread: 1, tags: { c3: 1 } },
  ])("applies a counts snapshot of $label", ({ payload: counts, unread, tags }) => {
    link.emit("NotificationCountsUpdated", counts);
    expect(useNotificationStore.getState().unreadCount).toBe(unread);
    expect(useNotificationStore.getState().channelTagCounts).toEqual(tags);
  });
});

describe("servers", () => {
  beforeEach(() => {
    useServerStore.getState().setServers([{ id: "s1" } as never, { id: "s2" } as never]);
    useServerStore.getState().setChannels("s1", [{ id: "c1", serverId: "s1", type: "text" } as never, { id: "v1", serverId: "s1", type: "voice" } as never]);
    useServerStore.getState().setActiveServer("s1");
  });

  it.each([
    { label: "another user", payload: { serverId: "s1", userId: "bob", isActive: true } },
    { label: "me, but lifted", payload: { serverId: "s1", userId: "me", isActive: false } },
    { label: "no user", payload: { serverId: "s1", isActive: true } },
  ])("a ban of $label changes nothing", ({ payload }) => {
    const before = useServerStore.getState();
    link.emit("ServerBanStateChanged", payload);
    expect(useServerStore.getState()).toBe(before);
    expect(groups.calls).toEqual([]);
  });

  it.each(["ServerRemoved", "ServerBanStateChanged"])("%s against me leaves voice, the channel and the group, then drops the server", (event) => {
    const leftVoice = vi.fn();
    installVoiceLink({ leaveVoiceChannel: leftVoice });
    useVoiceStore.getState().setActiveChannel("v1");
    link.emit(event, { serverId: "s1", userId: "me", isActive: true });
    expect(leftVoice).toHaveBeenCalledOnce();
    expect(groups.calls).toEqual(["leaveChannel c1", "leaveServer s1"]);
    expect(useServerStore.getState().servers.map((s) => s.id)).toEqual(["s2"]);
    expect(useServerStore.getState().activeServerId).toBeNull();
  });

  it("hands structure events to the installed reload", () => {
    const reloaded: string[] = [];
    onServerStructureChange((id) => void reloaded.push(id));
    for (const event of ["ChannelLayoutChanged", "ServerRolesChanged", "ServerMembersChanged", "ServerUpdated"]) {
      link.emit(event, { serverId: event });
    }
    link.emit("ServerUpdated", { serverId: 5 });
    expect(reloaded).toEqual(["ChannelLayoutChanged", "ServerRolesChanged", "ServerMembersChanged", "ServerUpdated"]);
  });

  it("applies presence, mutes and time-outs to the member lists", () => {
    useServerStore.getState().setMembers("s1", [member("me"), member("bob")]);
    const sync = vi.fn();
    installVoiceLink({ syncServerVoiceMuteState: sync });
    link.emit("PresenceChanged", { userId: "bob", status: "dnd" });
    link.emit("FriendPresenceChanged", { userId: "me", status: "invisible" });
    link.emit("ServerMuteStateChanged", { serverId: "s1", isMuted: true });
    link.emit("ServerTextMuteStateChanged", { serverId: "s1", isTextMuted: true });
    link.emit("ServerTimeoutStateChanged", { serverId: "s1", userId: "bob", timedOutUntil: "2030-01-01T00:00:00Z" });
    const [mine, bob] = useServerStore.getState().members.s1!;
    expect(bob).toMatchObject({ status: "dnd", timedOutUntil: "2030-01-01T00:00:00Z" });
    expect(mine).toMatchObject({ status: "offline", isMuted: true, isTextMuted: true });
    expect(sync).toHaveBeenCalledWith("s1", true);
  });
});

describe("messages and people", () => {
  it.each([
    { label: "another's message elsewhere", author: "bob", viewport: ["c2", true], counted: 1 },
    { label: "another's message on screen at the bottom", author: "bob", viewport: ["c1", true], counted: 0 },
    { label: "another's message on screen scrolled up", author: "bob", viewport: ["c1", false], counted: 1 },
    { label: "my own message elsewhere", author: "me", viewport: ["c2", true], counted: 0 },
  ] as const)("$label raises the unread count by $counted, once however often it arrives", ({ author, viewport, counted }) => {
    useReadStateStore.getState().setViewportState(viewport[0], viewport[1]);
    link.emit("NewMessage", channelMessage("m1", { authorId: author }));
    link.emit("NewMessage", channelMessage("m1", { authorId: author }));
    expect(useMessageStore.getState().messages.c1).toHaveLength(1);
    expect(useReadStateStore.getState().counts.c1 ?? 0).toBe(counted);
  });

  it.each([
    ["a list", []],
    ["text", "hello"],
    ["a message without its channel", { id: "m1", createdAt: "2024-01-01T00:00:00Z" }],
  ])("ignores a message payload that is %s", (_label, payload) => {
    const before = useMessageStore.getState();
    link.emit("NewMessage", payload);
    expect(useMessageStore.getState()).toBe(before);
  });

  it("carries a profile change into every store, and into the session for me", () => {
    useServerStore.getState().setMembers("s1", [member("me")]);
    useMessageStore.getState().appendMessage(channelMessage("m1", { authorId: "me" }));
    link.emit("UserProfileUpdated", { userId: "me", displayName: "New Me", avatarUrl: "https://x/a.png" });
    expect(useAuthStore.getState().user).toMatchObject({ displayName: "New Me", avatarUrl: "https://x/a.png", username: "me" });
    expect(useServerStore.getState().members.s1![0]).toMatchObject({ displayName: "New Me", avatarUrl: "https://x/a.png" });
    expect(useMessageStore.getState().messages.c1![0]).toMatchObject({ authorDisplayName: "New Me", authorUsername: "ada" });
  });

  it("reloads friends and the direct conversation when a friendship changes", async () => {
    link.emit("FriendshipUpdated", { directConversationId: "d7" });
    await vi.waitFor(() => expect(useConversationStore.getState().summaries.d7).toBeDefined());
    expect(requests).toEqual(expect.arrayContaining(["GET /api/friends", "GET /api/conversations/d7"]));
  });

  it("signs out when platform access is revoked", async () => {
    link.emit("PlatformAccessRevoked", undefined);
    await vi.waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(false));
  });
});

describe("voice", () => {
  it("tracks occupants of every channel and the room I am in", () => {
    useVoiceStore.getState().setActiveChannel("v1");
    link.emit("VoiceStateChanged", { action: "joined", channelId: "v1", userId: "bob", displayName: "", avatarUrl: null });
    link.emit("VoiceStateChanged", { action: "joined", channelId: "v2", userId: "cleo", displayName: "Cleo" });
    expect(useVoiceStore.getState().channelParticipants.v1).toEqual([participant("bob")]);
    expect(useVoiceStore.getState().participants).toEqual([participant("bob")]);
    link.emit("VoiceStateChanged", { action: "left", channelId: "v1", userId: "bob" });
    expect(useVoiceStore.getState().channelParticipants.v1).toEqual([]);
    expect(useVoiceStore.getState().participants).toEqual([]);
    expect(useVoiceStore.getState().channelParticipants.v2).toEqual([participant("cleo", { displayName: "Cleo" })]);
  });

  it("a notice about someone already in my room replaces their entry once and keeps the room's live flags", () => {
    useVoiceStore.getState().setActiveChannel("v1");
    useVoiceStore.getState().setParticipants([participant("me", { isSpeaking: true }), participant("bob", { isMuted: true })]);
    link.emit("VoiceStateChanged", { action: "joined", channelId: "v1", userId: "me", displayName: "Me Renamed" });
    link.emit("VoiceStateChanged", { action: "joined", channelId: "v1", userId: "bob", displayName: "Bob" });
    expect(useVoiceStore.getState().participants).toEqual([
      participant("me", { displayName: "Me Renamed", isSpeaking: true }),
      participant("bob", { displayName: "Bob", isMuted: true }),
    ]);
  });

  it("follows a move request only from the channel I am in, and says so when it fails", async () => {
    const join = vi.fn(async () => {
      throw new Error("no room");
    });
    installVoiceLink({ joinVoiceChannel: join });
    link.emit("VoiceChannelMoveRequested", { fromChannelId: "v1", toChannelId: "v2" });
    expect(join).not.toHaveBeenCalled();
    useVoiceStore.getState().setActiveChannel("v1");
    link.emit("VoiceChannelMoveRequested", { fromChannelId: "v1", toChannelId: "v2" });
    await vi.waitFor(() => expect(useToastStore.getState().toasts).toHaveLength(1));
    expect(join).toHaveBeenCalledWith("v2");
    expect(useToastStore.getState().toasts[0]).toMatchObject({ type: "error" });
  });

  it("invites to a call with the actor and the conversation's name, but not for my own ping", async () => {
    const refreshVoice = vi.fn();
    installVoiceLink({ refreshConversationVoiceParticipants: refreshVoice });
    link.emit("ConversationVoicePingReceived", { conversationId: "d1", conversationName: "", actorUserId: "me", actorDisplayName: "Me" });
    await flush();
    expect(useToastStore.getState().toasts).toEqual([]);
    link.emit("ConversationVoicePingReceived", { conversationId: "d1", conversationName: " Team ", actorUserId: "bob", actorDisplayName: " " });
    const [invite] = useToastStore.getState().toasts;
    expect(invite?.type).toBe("info");
    expect(invite?.message).toMatch(/Team/);
    expect(invite?.message).not.toMatch(/ {2}/);
    expect(refreshVoice).toHaveBeenCalledWith("d1");
    await vi.waitFor(() => expect(requests).toContain("GET /api/conversations/d1"));
  });
});

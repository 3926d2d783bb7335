import { describe, expect, it } from "vitest";
import { normaliseStoredUser } from "./account";
import { normaliseReadState, toNotificationItem } from "./notifications";
import { isInviteExpired, isInviteUsedUp } from "./servers";
import { joinCapabilities, toVoiceParticipant } from "./voice";

describe("toNotificationItem", () => {
  const base = { id: "n1", isRead: false, createdAt: "2024-05-01T10:00:00Z" };

  it.each([
    ["user_tagged", "channelTag"],
    ["role_tagged", "channelTag"],
    ["reply_received", "reply"],
    ["message_reacted", "reaction"],
    ["conversation_message_reacted", "reaction"],
    ["friend_request_received", "friendRequest"],
    ["friend_request_accepted", "friendAccepted"],
    ["conversation_message_received", "conversation"],
    ["conversation_member_added", "conversation"],
    ["conversation_voice_ping", "conversationVoicePing"],
    ["server_announcement", "system"],
    ["toString", "system"],
  ])("maps raw type %s to %s and keeps the raw text", (rawType, kind) => {
    const item = toNotificationItem({ ...base, type: rawType });
    expect(item).toMatchObject({ type: kind, rawType });
  });

  it("copies the payload, flattens the actor and previews the body", () => {
    const item = toNotificationItem({
      ...base,
      type: "user_tagged",
      actor: { userId: "u1", displayName: "Ada", avatarUrl: "https://a/x.png" },
      channelId: "c1",
      body: "hello",
      readAt: null,
    });
    expect(item).toMatchObject({
      actorId: "u1",
      actorDisplayName: "Ada",
      actorAvatarUrl: "https://a/x.png",
      channelId: "c1",
      body: "hello",
      preview: "hello",
      readAt: null,
      conversationId: null,
    });
    expect(item).not.toHaveProperty("actor");
  });

  it("gives null actor fields without an actor", () => {
    expect(toNotificationItem({ ...base, type: "reply_received" })).toMatchObject({
      actorId: null,
      actorDisplayName: null,
      actorAvatarUrl: null,
    });
  });

  it.each([[null], ["text"], [{ type: "x", createdAt: "2024-01-01T00:00:00Z" }], [{ id: "n", type: "x" }]])(
    "rejects an entry it cannot key or sort: %j",
    (payload) => expect(toNotificationItem(payload)).toBeNull(),
  );
});

describe("record normalisers", () => {
  it.each([
    [-3, 0],
    [0, 0],
    [7, 7],
    [Number.NaN, 0],
  ])("read state unread count %s is held as %s", (count, held) => {
    const state = normaliseReadState({
      channelId: "c",
      unreadCount: count,
      firstUnreadAt: null,
      firstUnreadMessageId: null,
      lastReadAt: null,
      lastReadMessageId: null,
    });
    expect(state.unreadCount).toBe(held);
  });

  it("fills participant defaults from a bare service entry", () => {
    expect(toVoiceParticipant({ userId: "u9" })).toEqual({
      userId: "u9",
      displayName: "u9",
      avatarUrl: null,
      isMuted: false,
      isSpeaking: false,
      isScreenSharing: false,
      screenShareLabel: null,
    });
  });

  it.each([
    [{}, "channel", true, true],
    [{}, "conversation", true, false],
    [{ canPublishMicrophone: false, canShareScreen: true }, "conversation", false, true],
  ] as const)("join capabilities of %j in a %s", (extra, scope, mic, screen) => {
    expect(joinCapabilities({ url: "wss://x", token: "t", ...extra }, scope)).toEqual({
      canPublishMicrophone: mic,
      canShareScreen: screen,
    });
  });

  it("gives every stored user member its default when missing or null", () => {
    expect(normaliseStoredUser({ id: "u1", status: "away", avatarUrl: null, isPlatformAdmin: null })).toEqual({
      id: "u1",
      username: "",
      displayName: "",
      email: "",
      avatarUrl: null,
      status: "offline",
      isPlatformAdmin: false,
      allowDirectMessagesFromNonFriends: true,
    });
    expect(normaliseStoredUser([1])).toBeNull();
    expect(normaliseStoredUser("ada")).toBeNull();
  });

  it.each([
    [{ expiresAt: null, maxUses: null, useCount: 3 }, false, false],
    [{ expiresAt: "2000-01-01T00:00:00Z", maxUses: 5, useCount: 5 }, true, true],
    [{ expiresAt: "2999-01-01T00:00:00Z", maxUses: 5, useCount: 4 }, false, false],
  ])("invite %j expired=%s usedUp=%s", (invite, expired, usedUp) => {
    expect(isInviteExpired(invite)).toBe(expired);
    expect(isInviteUsedUp(invite)).toBe(usedUp);
  });
});

import { beforeEach, describe, expect, it } from "vitest";
import type { ConversationSummary } from "../records";
import { conversationMessage as msg } from "./testFixtures";
import { useConversationStore } from "./useConversationStore";

const store = () => useConversationStore.getState();

const summary = (id: string, extra: Partial<ConversationSummary> = {}): ConversationSummary => ({
  id,
  type: "direct",
  name: null,
  members: [
    { userId: "u1", username: "ada", displayName: "Ada", avatarUrl: null, status: "online", isOwner: false },
    { userId: "u2", username: "bo", displayName: "Bo", avatarUrl: null, status: "online", isOwner: false },
  ],
  lastMessage: null,
  lastMessageAt: null,
  updatedAt: "2024-05-01T10:00:00Z",
  ...extra,
});

beforeEach(() => store().reset());

describe("useConversationStore", () => {
  it("keys timelines by conversation and never holds a message twice", () => {
    store().appendMessage(msg("a"));
    store().appendMessage(msg("a"));
    store().appendMessage(msg("b", { conversationId: "d2" }));
    expect(store().messages.d1!.map((m) => m.id)).toEqual(["a"]);
    expect(store().messages.d2!.map((m) => m.id)).toEqual(["b"]);
  });

  it("upsertConversationSummary inserts or replaces by id", () => {
    store().setConversationSummaries([summary("d1"), summary("d2")]);
    store().upsertConversationSummary(summary("d1", { name: "Team" }));
    store().upsertConversationSummary(summary("d3"));
    expect(Object.keys(store().summaries)).toEqual(["d1", "d2", "d3"]);
    expect(store().summaries.d1!.name).toBe("Team");
  });

  it("updateUserProfile reaches members, last messages and timelines", () => {
    store().setConversationSummaries([summary("d1", { lastMessage: msg("a") }), summary("d2", { members: [] })]);
    store().setMessages("d1", [msg("a"), msg("b", { authorId: "u2" })], false, "a");
    const other = store().summaries.d2;
    store().updateUserProfile("u1", { authorDisplayName: "Ada L.", authorUsername: "adal" });
    const d1 = store().summaries.d1!;
    expect(d1.members[0]).toMatchObject({ displayName: "Ada L.", username: "adal", avatarUrl: null });
    expect(d1.members[1]!.displayName).toBe("Bo");
    expect(d1.lastMessage!.authorDisplayName).toBe("Ada L.");
    expect(store().messages.d1!.map((m) => m.authorDisplayName)).toEqual(["Ada L.", "Ada"]);
    expect(store().summaries.d2).toBe(other);
  });
});

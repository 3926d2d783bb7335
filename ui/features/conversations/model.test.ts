import { describe, expect, it } from "vitest";
import { translateIn } from "../../lib/i18n";
import type { ConversationSummary } from "../../lib/records";
import { byActivity, conversationTitle, inviteCodeOf, lastMessageLine, matchesInbox, previewText } from "./model";

const t = translateIn("en");

function summary(over: Partial<ConversationSummary>): ConversationSummary {
  const member = (id: string, name: string) => ({
    userId: id,
    username: name.toLowerCase(),
    displayName: name,
    avatarUrl: null,
    status: "offline" as const,
    isOwner: false,
  });
  return {
    id: "c1",
    type: "group",
    name: null,
    members: [member("me", "Me"), member("u2", "Ayla"), member("u3", "Burak"), member("u4", "Cem")],
    lastMessage: null,
    lastMessageAt: null,
    updatedAt: "2026-01-01T00:00:00Z",
    ...over,
  } as ConversationSummary;
}

describe("conversation titles", () => {
  it.each([
    ["a named group keeps its trimmed name", summary({ name: "  Crew " }), "Crew"],
    ["an unnamed group shows three members, never the fourth", summary({}), "Me, Ayla, Burak"],
    ["a blank name counts as none", summary({ name: "   " }), "Me, Ayla, Burak"],
    ["a direct conversation shows the other person", summary({ type: "direct", members: summary({}).members.slice(0, 2) }), "Ayla"],
    [
      "a direct conversation whose other member left shows the first member",
      summary({ type: "direct", members: summary({}).members.slice(0, 1) }),
      "Me",
    ],
  ])("%s", (_, input, expected) => {
    expect(conversationTitle(input, "me")).toBe(expected);
  });
});

describe("inbox lines", () => {
  it("cuts a long preview to 55 characters and an ellipsis", () => {
    const text = "x".repeat(100);
    expect(previewText(text)).toBe(`${"x".repeat(55)}…`);
    expect(previewText("a  \n b")).toBe("a b");
    expect(previewText("y".repeat(56))).toBe("y".repeat(56));
  });

  it("names the author of the last message, or says there is none", () => {
    const last = { authorDisplayName: "Ayla", content: "hello\nthere" } as ConversationSummary["lastMessage"];
    expect(lastMessageLine(summary({ lastMessage: last }), t)).toBe("Ayla: hello there");
    expect(lastMessageLine(summary({}), t)).toBe("No messages yet");
  });

  it("filters by type and searches title and last message together", () => {
    const direct = summary({ type: "direct", lastMessage: { content: "Kahve?" } as ConversationSummary["lastMessage"] });
    expect(matchesInbox(direct, "group", "", "Ayla")).toBe(false);
    expect(matchesInbox(direct, "direct", " kah", "Ayla")).toBe(true);
    expect(matchesInbox(direct, "all", "ayla kahve", "Ayla")).toBe(true);
    expect(matchesInbox(direct, "all", "burak", "Ayla")).toBe(false);
  });

  it("orders by last message, else by the last update, newest first", () => {
    const a = summary({ id: "a", lastMessageAt: "2026-01-03T00:00:00Z" });
    const b = summary({ id: "b", updatedAt: "2026-01-04T00:00:00Z" });
    const c = summary({ id: "c", lastMessageAt: "2026-01-02T00:00:00Z", updatedAt: "2026-01-05T00:00:00Z" });
    expect(byActivity([a, b, c]).map((s) => s.id)).toEqual(["b", "a", "c"]);
  });
});

describe("invite messages", () => {
  it.each([
    ["quorvel-invite:abc", "abc"],
    ["  quorvel-invite:  xyz  ", "xyz"],
    ["quorvel-invite:", null],
    ["see quorvel-invite:abc", null],
  ])("%j carries %j", (content, code) => {
    expect(inviteCodeOf(content)).toBe(code);
  });
});

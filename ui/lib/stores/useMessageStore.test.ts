import { beforeEach, describe, expect, it } from "vitest";
import { channelMessage as msg } from "./testFixtures";
import { useMessageStore } from "./useMessageStore";

const store = () => useMessageStore.getState();
const ids = (channelId = "c1") => (store().messages[channelId] ?? []).map((m) => m.id);

beforeEach(() => store().reset());

describe("useMessageStore timelines", () => {
  it("appendMessage keeps one copy of a message delivered twice", () => {
    store().setMessages("c1", [msg("a")], false, "a");
    store().appendMessage(msg("b"));
    const before = store();
    store().appendMessage(msg("b", { content: "again" }));
    expect(store()).toBe(before);
    expect(ids()).toEqual(["a", "b"]);
  });

  it("prependMessages adds only the older messages not yet held, in front", () => {
    store().setMessages("c1", [msg("c"), msg("d")], true, "c");
    store().prependMessages("c1", [msg("a"), msg("b"), msg("c")], false, "a");
    expect(ids()).toEqual(["a", "b", "c", "d"]);
    expect(store().hasMore.c1).toBe(false);
    expect(store().oldestId.c1).toBe("a");
  });

  it("setMessages drops repeated ids inside one page and reads an absent page as empty", () => {
    store().setMessages("c1", [msg("a"), msg("b"), msg("a")], false, "a");
    expect(ids()).toEqual(["a", "b"]);
    store().prependMessages("c1", null as never, false, null);
    expect(ids()).toEqual(["a", "b"]);
  });

  it("stays consistent when the state is replaced behind its back", () => {
    store().setMessages("c1", [msg("a")], false, "a");
    useMessageStore.setState({ messages: { c1: [msg("x")] } });
    store().appendMessage(msg("a"));
    store().appendMessage(msg("x"));
    expect(ids()).toEqual(["x", "a"]);
  });

  it("touches only the channel an event belongs to", () => {
    store().setMessages("c1", [msg("a")], false, "a");
    store().setMessages("c2", [msg("z", { channelId: "c2" })], false, "z");
    const other = store().messages.c2;
    store().appendMessage(msg("b"));
    store().updateMessage(msg("a", { content: "edited" }));
    store().deleteMessage("c1", "b");
    expect(store().messages.c2).toBe(other);
    expect(store().messages.c1).toEqual([msg("a", { content: "edited" })]);
  });

  // held list (oldest first; "+x" arrived live after the page was asked for), the fresh newest
  // page (and its cursors), the result
  it.each<[string, string[], string[], boolean, string[], boolean, string | null]>([
    ["appends what was posted meanwhile after the held history", ["a", "b", "c"], ["b", "c", "d", "e"], true, ["a", "b", "c", "d", "e"], true, "a"],
    ["drops what was deleted meanwhile inside the page's span", ["a", "b", "c", "d"], ["b", "d", "e"], true, ["a", "b", "d", "e"], true, "a"],
    ["drops what was deleted meanwhile at the newest end", ["a", "b", "c"], ["a", "b"], false, ["a", "b"], true, "a"],
    ["keeps a live arrival that beat the page's reply", ["a", "b", "c", "+x"], ["b", "c"], true, ["a", "b", "c", "x"], true, "a"],
    ["takes the page and its cursors when it reaches further back than the held list", ["c", "d"], ["a", "b", "c", "d", "e"], false, ["a", "b", "c", "d", "e"], false, "a"],
    ["takes the page and its cursors across a gap it cannot bridge", ["a", "b"], ["x", "y"], true, ["x", "y"], true, "x"],
    ["empties a list whose messages were all deleted", ["a", "b"], [], false, [], false, null],
    ["fills a channel that held nothing", [], ["a", "b"], false, ["a", "b"], false, "a"],
  ])("mergeNewestPage %s", (_name, held, page, pageHasMore, expected, hasMore, oldestId) => {
    const heldIds = held.map((id) => id.replace("+", ""));
    const heldBefore = new Set(held.filter((id) => !id.startsWith("+")));
    store().setMessages("c1", heldIds.map((id) => msg(id)), true, heldIds[0] ?? null);
    store().mergeNewestPage("c1", page.map((id) => msg(id, { content: `fresh ${id}` })), pageHasMore, page[0] ?? null, heldBefore);
    expect(ids()).toEqual(expected);
    expect(store().hasMore.c1).toBe(hasMore);
    expect(store().oldestId.c1).toBe(oldestId);
    // Inside the page's span the fresh copy wins (an edit made meanwhile shows).
    for (const m of store().messages.c1 ?? []) if (page.includes(m.id)) expect(m.content).toBe(`fresh ${m.id}`);
  });

  it.each([
    ["updateMessage of an unknown id", () => store().updateMessage(msg("nope"))],
    ["deleteMessage of an unknown id", () => store().deleteMessage("c1", "nope")],
    ["deleteMessage in an unknown channel", () => store().deleteMessage("c9", "a")],
    ["setMessageReactions of an unknown id", () => store().setMessageReactions("c1", "nope", [])],
    ["setLoading false when never loading", () => store().setLoading("c1", false)],
    ["clearPendingJumpTarget with none", () => store().clearPendingJumpTarget()],
    ["setHighlightedMessageId to the same", () => store().setHighlightedMessageId(null)],
  ])("%s leaves the state untouched", (_name, act) => {
    store().setMessages("c1", [msg("a")], false, "a");
    const before = store();
    act();
    expect(store()).toBe(before);
  });

  it("a deleted message can arrive again later", () => {
    store().setMessages("c1", [msg("a"), msg("b")], false, "a");
    store().deleteMessage("c1", "a");
    store().appendMessage(msg("a"));
    expect(ids()).toEqual(["b", "a"]);
  });

  it("updateAuthorProfile renames the author's messages, replies to them and reply targets", () => {
    const reply = { id: "a", authorId: "u1", authorDisplayName: "Ada", authorAvatarUrl: null, content: "x", isDeleted: false };
    store().setMessages("c1", [msg("a"), msg("b", { authorId: "u2", replyTo: reply })], false, "a");
    store().setMessages("c2", [msg("z", { channelId: "c2", authorId: "u3" })], false, "z");
    store().setReplyTarget("c1", msg("a"));
    const untouched = store().messages.c2;
    store().updateAuthorProfile("u1", { authorDisplayName: "Ada L.", authorAvatarUrl: "https://x/a.png" });
    const [a, b] = store().messages.c1!;
    expect(a).toMatchObject({ authorDisplayName: "Ada L.", authorAvatarUrl: "https://x/a.png", authorUsername: "ada" });
    expect(b!.authorDisplayName).toBe("Ada");
    expect(b!.replyTo).toMatchObject({ authorDisplayName: "Ada L.", authorAvatarUrl: "https://x/a.png" });
    expect(store().replyTargets.c1?.authorDisplayName).toBe("Ada L.");
    expect(store().messages.c2).toBe(untouched);
  });

  it("queueJumpTarget ignores the same target while it is still being resolved", () => {
    const target = { serverId: "s1", channelId: "c1", messageId: "m1", source: "notification" };
    store().queueJumpTarget(target);
    const before = store();
    store().queueJumpTarget({ ...target });
    expect(store()).toBe(before);
    store().setJumpLoading(false);
    store().queueJumpTarget({ ...target });
    expect(store().jumpLoading).toBe(true);
  });
});

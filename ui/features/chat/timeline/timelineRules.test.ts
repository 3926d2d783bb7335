import { describe, expect, it } from "vitest";
import { channelMessage } from "../../../lib/stores/testFixtures";
import { startsGroup } from "./grouping";
import { blockSlices, splitIntoBlocks } from "./blocks";
import { splitLinks } from "../../../lib/ui/messages";
import { isUnreadRecent, unreadContext } from "./unreadMark";

const at = (iso: string, extra: Parameters<typeof channelMessage>[1] = {}) =>
  channelMessage(`m-${iso}-${extra.authorId ?? "u1"}`, { createdAt: iso, ...extra });

describe("grouping", () => {
  const base = at("2024-05-01T10:00:00.000Z");
  it.each([
    ["the first row", undefined, base, true],
    ["same author exactly 5 minutes later", base, at("2024-05-01T10:05:00.000Z"), false],
    ["same author 5 minutes and 1 ms later", base, at("2024-05-01T10:05:00.001Z"), true],
    ["same author a second later", base, at("2024-05-01T10:00:01.000Z"), false],
    ["another author a second later", base, at("2024-05-01T10:00:01.000Z", { authorId: "u2" }), true],
    ["a time that does not parse", base, at("yesterday"), true],
  ])("%s", (_label, previous, message, header) => {
    expect(startsGroup(previous, message)).toBe(header);
  });
});

describe("unread mark", () => {
  const context = (extra: Partial<Parameters<typeof unreadContext>[0]> = {}) =>
    unreadContext({
      selfId: "me",
      joinedAt: "2024-05-01T09:00:00Z",
      firstUnreadMessageId: null,
      firstUnreadAt: "2024-05-01T10:00:00Z",
      ...extra,
    });

  it.each([
    ["newer than the first unread time", {}, {}, true],
    ["exactly the first unread time", { createdAt: "2024-05-01T10:00:00Z" }, {}, false],
    ["older than the first unread time", { createdAt: "2024-05-01T09:30:00Z" }, {}, false],
    ["the first unread id, even when not newer", { id: "first", createdAt: "2024-05-01T09:30:00Z" }, { firstUnreadMessageId: "first" }, true],
    ["own message", { authorId: "me" }, {}, false],
    ["written before the user joined", { createdAt: "2024-05-01T10:30:00Z" }, { joinedAt: "2024-05-01T11:00:00Z" }, false],
    ["the first unread id written before the user joined", { id: "first", createdAt: "2024-05-01T08:00:00Z" }, { firstUnreadMessageId: "first" }, false],
    ["unknown join time", {}, { joinedAt: null }, true],
    ["join time that does not parse", {}, { joinedAt: "soon" }, true],
    ["no first unread markers", {}, { firstUnreadAt: null }, false],
    ["creation time that does not parse", { createdAt: "later" }, {}, false],
  ] as const)("%s", (_label, message, ctx, marked) => {
    const row = channelMessage("m1", { authorId: "u1", createdAt: "2024-05-01T10:00:01Z", ...message });
    expect(isUnreadRecent(row, context(ctx))).toBe(marked);
  });
});

describe("link pass", () => {
  const links = (text: string) => splitLinks(text).map((p) => (p.kind === "link" ? `[${p.url}]` : p.text)).join("");

  it.each([
    ["a plain URL", "see https://a.example/x now", "see [https://a.example/x] now"],
    ["in parentheses followed by a full stop", "(see https://a.example/x).", "(see [https://a.example/x])."],
    ["a balanced parenthesised part is kept", "https://en.example/wiki/Set_(maths) ok", "[https://en.example/wiki/Set_(maths)] ok"],
    ["balanced part in parentheses", "(https://en.example/wiki/Set_(maths))", "([https://en.example/wiki/Set_(maths)])"],
    ["trailing punctuation stripped repeatedly", "go to http://a.example/?!;:,. now", "go to [http://a.example/]?!;:,. now"],
    ["upper-case scheme", "HTTPS://A.example/", "[HTTPS://A.example/]"],
    ["javascript: is never a link", "javascript:alert(1)", "javascript:alert(1)"],
    ["a javascript: prefix leaves only the web URL", "javascript:http://a.example", "javascript:[http://a.example]"],
    ["other schemes stay text", "ftp://a.example file:///etc/passwd", "ftp://a.example file:///etc/passwd"],
    ["not at a word boundary", "xhttp://a.example", "xhttp://a.example"],
    ["stops at < and white space", "http://a.example/<b> and\thttps://b.example\nend", "[http://a.example/]<b> and\t[https://b.example]\nend"],
    ["no host is text", "http://) and https://.", "http://) and https://."],
    ["two links; a comma inside a run belongs to it", "http://a.example, http://b.example,c", "[http://a.example], [http://b.example,c]"],
  ])("%s", (_label, input, expected) => {
    expect(links(input)).toBe(expected);
  });

  it("keeps the stripped tail and white space as text pieces", () => {
    expect(splitLinks("  a (https://a.example).  ")).toEqual([
      { kind: "text", text: "  a (" },
      { kind: "link", text: "https://a.example", url: "https://a.example" },
      { kind: "text", text: ").  " },
    ]);
  });
});

describe("row blocks", () => {
  const list = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => channelMessage(`id-${from + i}`));
  const firstIds = (messages: ReturnType<typeof list>) => blockSlices(messages).map((b) => messages[b.start]!.id);

  it("cover the list in order without gaps", () => {
    const messages = list(0, 500);
    const slices = blockSlices(messages);
    expect(slices[0]!.start).toBe(0);
    expect(slices.at(-1)!.end).toBe(500);
    for (let i = 1; i < slices.length; i++) expect(slices[i]!.start).toBe(slices[i - 1]!.end);
    expect(slices.length).toBeGreaterThan(5);
  });

  it("keep their first messages when older pages come in front or messages arrive", () => {
    const before = firstIds(list(100, 400)).slice(1);
    const after = firstIds(list(0, 450));
    expect(after).toEqual(expect.arrayContaining(before));
  });

  it("an empty list has none", () => {
    expect(blockSlices([])).toEqual([]);
    expect(splitIntoBlocks([], [])).toEqual([]);
  });

  // Each change turns the list before into the list after; the split reusing the blocks of
  // the list before must equal a fresh split, and hand back the very row array of every block
  // the change left as it was, so drawing can skip it at a glance.
  const base = list(100, 400);
  it.each([
    ["an arrival", [...base, ...list(400, 401)]],
    ["a burst of arrivals", [...base, ...list(400, 470)]],
    ["an older page in front", [...list(50, 100), ...base]],
    ["an edit in the middle", base.map((m, i) => (i === 150 ? { ...m, content: "edited" } : m))],
    ["a deletion in the middle", base.filter((_, i) => i !== 150)],
    ["a list replaced by the newest page", list(1000, 1050)],
  ])("after %s match a fresh split and keep the untouched blocks", (_, after) => {
    const first = splitIntoBlocks(base, []);
    const next = splitIntoBlocks(after, first);
    expect(next.map((b) => [b.key, b.messages, b.previous])).toEqual(
      blockSlices(after).map(({ start, end }) => [after[start]!.id, after.slice(start, end), after[start - 1]]),
    );
    const sameRecords = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((m, i) => m === b[i]);
    for (const block of next) {
      const old = first.find((b) => b.key === block.key && b.previous === block.previous && sameRecords(b.messages, block.messages));
      if (old) expect(block.messages).toBe(old.messages);
    }
  });

  it("redraw only the last block for an arrival", () => {
    const first = splitIntoBlocks(base, []);
    const next = splitIntoBlocks([...base, ...list(400, 401)], first);
    const reused = next.filter((b) => first.includes(b)).length;
    expect(reused).toBeGreaterThanOrEqual(first.length - 1);
  });
});

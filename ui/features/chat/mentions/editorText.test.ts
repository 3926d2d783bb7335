import { describe, expect, it } from "vitest";
import { decodeContent, encodeContent, findTrigger, insertMention, trackSpans, type MentionSpan } from "./editorText";
import { member, role, tEn, uuid } from "./testFixtures";

const ada = member(uuid(1), { nickname: "Ada" });
const ops = role(uuid(7), 1, { name: "Ops" });

describe("decode and encode", () => {
  it.each([
    ["plain text", "hello there"],
    ["a user mention", `hi <@${uuid(1)}>!`],
    ["a role mention", `<@&${uuid(7)}> please`],
    ["mentions side by side", `<@${uuid(1)}><@&${uuid(7)}>`],
    ["an unknown user keeps its id", `ping <@${uuid(9)}>`],
    ["a malformed token stays text", `<@${uuid(1)}x> and <@${uuid(1).slice(1)}>`],
    ["line breaks", `a\n<@${uuid(1)}>\nb`],
  ])("round-trips %s", (_name, content) => {
    const decoded = decodeContent(content, [ada], [ops], tEn);
    expect(encodeContent(decoded.value, decoded.mentions)).toBe(content);
  });

  it("shows labels and records spans over @label", () => {
    const decoded = decodeContent(`hi <@${uuid(1)}> and <@&${uuid(7)}>`, [ada], [ops], tEn);
    expect(decoded.value).toBe("hi @Ada and @Ops");
    expect(decoded.mentions).toEqual([
      { id: uuid(1), type: "user", label: "Ada", start: 3, end: 7 },
      { id: uuid(7), type: "role", label: "Ops", start: 12, end: 16 },
    ]);
  });

  it("skips spans that overlap an earlier one or run past the text", () => {
    const spans: MentionSpan[] = [
      { id: "b", type: "user", label: "x", start: 2, end: 5 },
      { id: "a", type: "user", label: "x", start: 0, end: 3 },
      { id: "c", type: "role", label: "x", start: 6, end: 20 },
    ];
    expect(encodeContent("@Ab@Cd @Ef", spans)).toBe("<@a>@Cd @Ef");
  });
});

describe("span tracking", () => {
  // "x @Ada y": the mention covers 2..6.
  const start = "x @Ada y";
  const span: MentionSpan = { id: uuid(1), type: "user", label: "Ada", start: 2, end: 6 };

  it.each([
    ["typing right after the mention keeps it", "x @Adaz y", 7, { start: 2, end: 6 }],
    ["typing right before the mention shifts it", "x z@Ada y", 3, { start: 3, end: 7 }],
    ["typing an @ right before the mention shifts it", "x @@Ada y", 3, { start: 3, end: 7 }],
    ["deleting text before the mention shifts it back", " @Ada y", 0, { start: 1, end: 5 }],
    ["typing after the following space keeps it", "x @Ada yy", 9, { start: 2, end: 6 }],
    ["deleting inside the label drops it", "x @Aa y", 4, null],
    ["typing inside the label drops it", "x @Adda y", 5, null],
    ["deleting the last letter of the label drops it", "x @Ad y", 5, null],
    ["replacing the whole text drops it", "new", 3, null],
  ])("%s", (_name, next, caret, expected) => {
    const kept = trackSpans(start, next, [span], caret);
    expect(kept).toEqual(expected ? [{ ...span, ...expected }] : []);
  });

  it("drops a touched mention so it is not sent as a token", () => {
    const decoded = decodeContent(`hi <@${uuid(1)}> there`, [ada], [], tEn);
    const edited = "hi @Aa there";
    const spans = trackSpans(decoded.value, edited, decoded.mentions, 5);
    expect(encodeContent(edited, spans)).toBe("hi @Aa there");
  });

  it("without a caret follows the plain common prefix and suffix", () => {
    expect(trackSpans("x @Ada", "x z@Ada", [{ ...span, end: 6 }])).toEqual([{ ...span, start: 3, end: 7 }]);
  });
});

describe("mention trigger", () => {
  it.each([
    ["@ at the start", "@al", 3, { start: 0, end: 3, query: "al" }],
    ["@ after a space", "hi @al", 6, { start: 3, end: 6, query: "al" }],
    ["@ after a line break", "hi\n@al", 6, { start: 3, end: 6, query: "al" }],
    ["@ after (", "hi (@al", 7, { start: 4, end: 7, query: "al" }],
    ["@ after [", "[@al", 4, { start: 1, end: 4, query: "al" }],
    ["@ after {", "{@", 2, { start: 1, end: 2, query: "" }],
    ["@ alone", "hi @", 4, { start: 3, end: 4, query: "" }],
    ["@ after a letter", "hi a@al", 7, null],
    ["@ after a full stop", "hi .@al", 7, null],
    ["a space after the query", "hi @al ", 7, null],
    ["a second @ in the run", "hi @a@l", 7, null],
    ["the caret before the @", "hi @al", 2, null],
    ["the caret inside the query", "hi @alx", 5, { start: 3, end: 5, query: "a" }],
    ["a closed list (caret -1)", "@al", -1, null],
  ])("%s", (_name, value, caret, expected) => {
    expect(findTrigger(value, caret)).toEqual(expected);
  });
});

describe("inserting a suggestion", () => {
  it("replaces the trigger with @label and a space, shifting later spans", () => {
    const later: MentionSpan = { id: uuid(7), type: "role", label: "Ops", start: 7, end: 11 };
    const text = { value: "hi @ad @Ops", mentions: [later] };
    const trigger = findTrigger(text.value, 6)!;
    const next = insertMention(text, trigger, { id: uuid(1), type: "user", label: "Ada" });
    expect(next.value).toBe("hi @Ada  @Ops");
    expect(next.caret).toBe(8);
    expect(next.mentions).toEqual([
      { id: uuid(1), type: "user", label: "Ada", start: 3, end: 7 },
      { ...later, start: 9, end: 13 },
    ]);
    expect(encodeContent(next.value, next.mentions)).toBe(`hi <@${uuid(1)}>  <@&${uuid(7)}>`);
  });
});

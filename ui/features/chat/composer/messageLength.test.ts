import { describe, expect, it } from "vitest";
import limits from "../../../../contract/limits.json";
import { MESSAGE_MAX_CODE_POINTS, messageLength } from "./messageLength";

describe("message length", () => {
  it("takes its bound from the shared list of limits", () => {
    expect(MESSAGE_MAX_CODE_POINTS).toBe(limits.messageMaxCodePoints);
  });

  it.each([
    ["plain text under the margin", "a".repeat(10), 10, { remaining: 0, over: false, near: true }],
    ["exactly at the bound", "a".repeat(10), 10, { remaining: 0, over: false, near: true }],
    ["one past the bound", "a".repeat(11), 10, { remaining: -1, over: true, near: true }],
    ["an emoji outside the basic plane counts once", "😀".repeat(10), 10, { remaining: 0, over: false, near: true }],
    ["a combining mark counts on its own", "e\u0301".repeat(5) + "x", 10, { remaining: -1, over: true, near: true }],
    ["white space at the ends is not counted, as the service trims it", `  ${"a".repeat(10)}\n\t`, 10, { remaining: 0, over: false, near: true }],
    ["far from the bound", "a".repeat(3599), 4000, { remaining: 401, over: false, near: false }],
    ["at the start of the last tenth", "a".repeat(3600), 4000, { remaining: 400, over: false, near: true }],
  ] as const)("%s", (_name, text, max, expected) => {
    expect(messageLength(text, max)).toEqual(expected);
  });
});

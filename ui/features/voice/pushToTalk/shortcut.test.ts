import { describe, expect, it } from "vitest";
import { captureShortcut, formatShortcut, pressMatches, releaseMatches, type ShortcutKeyPress } from "./shortcut";

const press = (key: string, held: Partial<Omit<ShortcutKeyPress, "key">> = {}): ShortcutKeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...held,
});

describe("push-to-talk shortcuts", () => {
  it.each([
    ["Shift with the space bar", press(" ", { shiftKey: true }), { shortcut: "Shift+Space" }],
    ["Command with Shift and K", press("K", { metaKey: true, shiftKey: true }), { shortcut: "CommandOrControl+Shift+K" }],
    ["Control, Alt and Shift in the fixed order", press("v", { shiftKey: true, altKey: true, ctrlKey: true }), { shortcut: "CommandOrControl+Alt+Shift+V" }],
    ["a function key", press("f12"), { shortcut: "F12" }],
    ["an arrow", press("ArrowLeft", { altKey: true }), { shortcut: "Alt+Left" }],
    ["a digit", press("7", { ctrlKey: true }), { shortcut: "CommandOrControl+7" }],
    ["Escape with a modifier", press("Escape", { altKey: true }), { shortcut: "Alt+Escape" }],
    ["Escape alone cancels", press("Escape"), { error: "pushToTalk.captureCancelled", cancelled: true }],
    ["Shift alone needs a main key", press("Shift", { shiftKey: true }), { error: "pushToTalk.primaryKeyRequired" }],
    ["a symbol is refused", press("!", { shiftKey: true }), { error: "pushToTalk.unsupportedKey" }],
    ["a media key is refused", press("AudioVolumeUp"), { error: "pushToTalk.unsupportedKey" }],
  ])("captures %s", (_label, input, expected) => {
    expect(captureShortcut(input)).toEqual(expected);
  });

  it.each([
    ["", "mac", null],
    ["  ", "other", null],
    ["CommandOrControl+Shift+K", "mac", "Cmd + Shift + K"],
    ["CommandOrControl+Alt+V", "other", "Ctrl + Alt + V"],
    ["Alt+Shift+V", "mac", "Option + Shift + V"],
  ] as const)("shows %j on %s as %j", (shortcut, platform, shown) => {
    expect(formatShortcut(shortcut, platform)).toBe(shown);
  });

  it("matches the page's own key presses and releases against the stored shortcut", () => {
    expect(pressMatches(press("V", { altKey: true, shiftKey: true }), "Alt+Shift+V")).toBe(true);
    expect(pressMatches(press("v", { ctrlKey: true }), "Ctrl+V")).toBe(true);
    expect(pressMatches(press("V", { altKey: true }), "Alt+Shift+V")).toBe(false);
    expect(releaseMatches("v", "Alt+Shift+V")).toBe(true);
    expect(releaseMatches("Shift", "Alt+Shift+V")).toBe(false);
  });
});

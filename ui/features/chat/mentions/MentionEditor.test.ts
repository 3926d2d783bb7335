import { beforeEach, describe, expect, it, vi } from "vitest";
import { useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { MentionEditor, type EditorDirectory } from "./MentionEditor";
import { member, role, tEn, uuid } from "./testFixtures";

const directory = (extra: Partial<EditorDirectory> = {}): EditorDirectory => ({
  members: [
    member(uuid(1), { displayName: "Self" }),
    member(uuid(2), { displayName: "Ada" }),
    member(uuid(3), { displayName: "Adem" }),
    member(uuid(4), { displayName: "Berk" }),
  ],
  roles: [role(uuid(10), 1, { name: "Admins" })],
  selfUserId: uuid(1),
  t: tEn,
  ...extra,
});

/** Types text at the end, one character per change, as a text area reports it. */
function type(editor: MentionEditor, text: string) {
  for (const ch of text) {
    const value = editor.snapshot.value + ch;
    editor.change(value, value.length);
  }
}

const key = (editor: MentionEditor, k: string, actions = {}, shiftKey = false) =>
  editor.keyDown({ key: k, shiftKey }, actions);

beforeEach(() => useSettingsStore.getState().setLocalePreference("en"));

describe("MentionEditor", () => {
  it("starts from stored content with the caret at the end", () => {
    const editor = new MentionEditor(`hey <@${uuid(2)}>`, directory());
    expect(editor.snapshot).toMatchObject({ value: "hey @Ada", caret: 8, isOpen: false, encodedValue: `hey <@${uuid(2)}>` });
  });

  it("does not offer a list for a mention that is already there", () => {
    const editor = new MentionEditor(`<@${uuid(2)}>`, directory());
    editor.select(2);
    expect(editor.snapshot.isOpen).toBe(false);
    type(editor, "x");
    expect(editor.snapshot.isOpen).toBe(false);
  });

  it("offers members for @ and stores the chosen one as a token", () => {
    const editor = new MentionEditor("", directory());
    type(editor, "hi @ad");
    expect(editor.snapshot.isOpen).toBe(true);
    expect(editor.snapshot.suggestions.map((s) => s.label)).toEqual(["Ada", "Adem", "Admins"]);
    key(editor, "ArrowDown");
    expect(key(editor, "Enter")).toBe(true);
    expect(editor.snapshot).toMatchObject({ value: "hi @Adem ", caret: 9, isOpen: false });
    type(editor, "yo");
    expect(editor.snapshot.encodedValue).toBe(`hi <@${uuid(3)}> yo`);
  });

  it("moves through the list cyclically and applies with Tab", () => {
    const editor = new MentionEditor("", directory());
    type(editor, "@ad");
    key(editor, "ArrowUp");
    expect(editor.snapshot.activeSuggestion?.label).toBe("Admins");
    key(editor, "ArrowDown");
    expect(editor.snapshot.activeSuggestion?.label).toBe("Ada");
    key(editor, "Tab");
    expect(editor.snapshot.encodedValue).toBe(`<@${uuid(2)}> `);
  });

  it("clamps the highlight when the list shrinks and starts over when it empties", () => {
    const editor = new MentionEditor("", directory());
    type(editor, "@ad");
    key(editor, "ArrowUp"); // the last of three
    type(editor, "e");
    expect(editor.snapshot.suggestions.map((s) => s.label)).toEqual(["Adem"]);
    expect(editor.snapshot.activeIndex).toBe(0);
    type(editor, "x");
    expect(editor.snapshot).toMatchObject({ isOpen: false, activeIndex: 0 });
  });

  it("Escape closes the list and runs cancel; the list comes back when the caret moves", () => {
    const cancel = vi.fn();
    const editor = new MentionEditor("", directory());
    type(editor, "@ad");
    expect(key(editor, "Escape", { cancel })).toBe(true);
    expect(cancel).toHaveBeenCalledTimes(1);
    expect(editor.snapshot).toMatchObject({ caret: -1, isOpen: false, activeIndex: 0 });
    editor.select(3);
    expect(editor.snapshot.isOpen).toBe(false);
    editor.select(2);
    expect(editor.snapshot.isOpen).toBe(true);
  });

  it.each([
    ["Enter submits", "Enter", false, "submit"],
    ["Shift+Enter is left to the text area", "Enter", true, null],
    ["Escape cancels", "Escape", false, "cancel"],
  ])("with the list closed, %s", (_name, k, shift, ran) => {
    const submit = vi.fn();
    const cancel = vi.fn();
    const editor = new MentionEditor("text", directory());
    expect(key(editor, k, { submit, cancel }, shift)).toBe(ran !== null);
    expect(submit).toHaveBeenCalledTimes(ran === "submit" ? 1 : 0);
    expect(cancel).toHaveBeenCalledTimes(ran === "cancel" ? 1 : 0);
  });

  it("leaves the Enter of an input method's composition alone", () => {
    const submit = vi.fn();
    const editor = new MentionEditor("text", directory());
    expect(editor.keyDown({ key: "Enter", shiftKey: false, isComposing: true }, { submit })).toBe(false);
    expect(submit).not.toHaveBeenCalled();
  });

  it("keeps the draft when members change, e.g. a presence update", () => {
    const editor = new MentionEditor(`<@${uuid(2)}>`, directory());
    type(editor, " @be");
    const before = editor.snapshot;
    const members = directory().members.map((m) => ({ ...m, status: "idle" as const, displayName: `${m.displayName}!` }));
    editor.setDirectory(directory({ members }));
    expect(editor.snapshot.value).toBe(before.value);
    expect(editor.snapshot.mentions).toEqual(before.mentions);
    expect(editor.snapshot.suggestions.map((s) => s.label)).toEqual(["Berk!"]);
  });

  it("resets to stored content and notifies subscribers", () => {
    const editor = new MentionEditor("", directory());
    const listener = vi.fn();
    editor.subscribe(listener);
    type(editor, "draft");
    editor.reset(`<@&${uuid(10)}> back`);
    expect(editor.snapshot).toMatchObject({ value: "@Admins back", caret: 12, encodedValue: `<@&${uuid(10)}> back` });
    expect(listener).toHaveBeenCalled();
  });
});

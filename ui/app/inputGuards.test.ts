import { fireEvent } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installInputGuards } from "./inputGuards";

let remove: () => void;
beforeEach(() => {
  remove = installInputGuards(window);
});
afterEach(() => {
  remove();
  document.body.innerHTML = "";
});

const press = (init: KeyboardEventInit) => !fireEvent.keyDown(document.body, init);

describe("global input guards", () => {
  it.each([
    ["Control+R", { key: "r", ctrlKey: true }, true],
    ["Command+R", { key: "R", metaKey: true }, true],
    ["F5", { key: "F5" }, true],
    ["F12", { key: "F12" }, true],
    ["Command+Option+I", { key: "i", metaKey: true, altKey: true }, true],
    ["Control+Shift+I", { key: "I", ctrlKey: true, shiftKey: true }, true],
    ["Control+Shift+J", { key: "J", ctrlKey: true, shiftKey: true }, true],
    ["Control+U", { key: "u", ctrlKey: true }, true],
    ["plain r", { key: "r" }, false],
    ["Control+C", { key: "c", ctrlKey: true }, false],
    ["Control+I", { key: "i", ctrlKey: true }, false],
    ["Enter", { key: "Enter" }, false],
  ])("%s swallowed: %s", (_name, init, swallowed) => {
    expect(press(init)).toBe(swallowed);
  });

  it("keeps the context menu only on text entry", () => {
    document.body.innerHTML = `
      <input aria-label="text" type="text" /><input aria-label="box" type="checkbox" />
      <textarea aria-label="area"></textarea><div contenteditable="true"><b>rich</b></div><p>plain</p>`;
    const menu = (selector: string) => !fireEvent.contextMenu(document.querySelector(selector)!);
    expect(menu("input[type=text]")).toBe(false);
    expect(menu("textarea")).toBe(false);
    expect(menu("b")).toBe(false);
    expect(menu("input[type=checkbox]")).toBe(true);
    expect(menu("p")).toBe(true);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TypingEntry } from "../../records";
import { translateIn } from "../../i18n";

const tEn = translateIn("en");
import { createTypingGate } from "./typingGate";
import { typingText } from "./typingText";

describe("typing gate", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("sends one notice for ten changes within 2 s and another after the gate closes", () => {
    const notify = vi.fn();
    const gate = createTypingGate(notify);
    for (let i = 1; i <= 10; i++) {
      gate.onDraftChange("x".repeat(i));
      vi.advanceTimersByTime(150);
    }
    expect(notify).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(2000 - 1500);
    gate.onDraftChange("x".repeat(11));
    expect(notify).toHaveBeenCalledTimes(2);
  });

  it("keeps the gate shut until the full 2 s have passed", () => {
    const notify = vi.fn();
    const gate = createTypingGate(notify);
    gate.onDraftChange("a");
    vi.advanceTimersByTime(1999);
    gate.onDraftChange("ab");
    expect(notify).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    gate.onDraftChange("abc");
    expect(notify).toHaveBeenCalledTimes(2);
  });

  it("sends nothing when the draft is cleared", () => {
    const notify = vi.fn();
    const gate = createTypingGate(notify);
    gate.onDraftChange("");
    expect(notify).not.toHaveBeenCalled();
    gate.dispose();
  });
});

describe("typing line text", () => {
  const entry = (userId: string, displayName: string): TypingEntry => ({ channelId: "c1", userId, username: userId, displayName });
  const ada = entry("u1", "Ada");
  const bora = entry("u2", "Bora");
  const can = entry("u3", "Can");

  it.each([
    ["nobody", [], "", ""],
    ["one", [ada], "Ada is typing...", "Ada yazıyor..."],
    ["two, in list order", [bora, ada], "Bora and Ada are typing...", "Bora ve Ada yazıyor..."],
    ["three", [ada, bora, can], "3 people are typing...", "3 kişi yazıyor..."],
  ])("%s", (_name, entries, english, turkish) => {
    expect(typingText(entries, tEn)).toBe(english);
    expect(typingText(entries, translateIn("tr"))).toBe(turkish);
  });
});

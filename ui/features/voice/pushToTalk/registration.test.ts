import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultSettings, useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { PUSH_TO_TALK_EVENT, startPushToTalk } from "./registration";

// The desktop host cannot run under jsdom: a small stand-in takes the place of the bridge the
// host injects (commands answer from a table; events are delivered on demand).
function fakeHost(keyAnswer: (shortcut: unknown) => unknown) {
  const listeners = new Map<string, (message: { event: string; id: number; payload: unknown }) => void>();
  const calls: unknown[] = [];
  window.__QUORVEL_BRIDGE__ = {
    invoke: async (command, args = {}) => {
      if (command !== "voice_set_push_to_talk_key") throw `unknown command ${command}`;
      calls.push(args.shortcut);
      return keyAnswer(args.shortcut);
    },
    listen: async (event, handler) => {
      listeners.set(event, handler);
      return async () => listeners.delete(event);
    },
    registerCallback: () => 1,
    unregisterCallback: () => {},
  };
  return {
    calls,
    press: (shortcut: string, state: "Pressed" | "Released") =>
      listeners.get(PUSH_TO_TALK_EVENT)?.({ event: PUSH_TO_TALK_EVENT, id: 1, payload: { shortcut, state } }),
  };
}

const settings = () => useSettingsStore.getState();
const status = () => [settings().pushToTalkRegistrationStatus, settings().pushToTalkRegistrationError];
const key = (type: "keydown" | "keyup", init: KeyboardEventInit) => window.dispatchEvent(new KeyboardEvent(type, init));

let stop: (() => void) | null = null;
afterEach(() => {
  stop?.();
  stop = null;
  delete window.__QUORVEL_BRIDGE__;
  useSettingsStore.setState({ ...defaultSettings, pushToTalkRegistrationStatus: "idle", pushToTalkRegistrationError: null });
});

describe("push-to-talk in the desktop window", () => {
  it("registers the key with the host in push-to-talk mode and follows its presses", async () => {
    const host = fakeHost(() => ({ registered: true }));
    const held: boolean[] = [];
    stop = startPushToTalk((h) => held.push(h));
    expect(status()).toEqual(["idle", null]);
    expect(host.calls).toEqual([]);

    settings().setVoiceActivationMode("push-to-talk");
    await vi.waitFor(() => expect(status()).toEqual(["registered", null]));
    expect(host.calls).toEqual(["Alt+Shift+V"]);
    host.press("Alt+Shift+V", "Pressed");
    host.press("Alt+Shift+V", "Released");
    host.press("F9", "Pressed");
    expect(held).toEqual([true, false]);

    // A new key replaces the old one; leaving the mode lets it go and releases a held key.
    settings().setPushToTalkShortcut("CommandOrControl+F8");
    await vi.waitFor(() => {
      host.press("CommandOrControl+F8", "Pressed");
      expect(held).toEqual([true, false, true]);
    });
    expect(host.calls).toEqual(["Alt+Shift+V", "CommandOrControl+F8"]);
    settings().setVoiceActivationMode("open-mic");
    await vi.waitFor(() => expect(status()).toEqual(["idle", null]));
    expect(host.calls.at(-1)).toBeNull();
    expect(held).toEqual([true, false, true, false]);
  });

  it.each([
    ["a key another program holds", () => Promise.reject("taken"), "error", "The shortcut could not be registered. Another app may already be using it."],
    ["a desktop without global keys", () => ({ registered: false, reason: "unsupported" }), "unsupported",
      "The shortcut could not be registered. Another app may already be using it."],
  ])("reports %s", async (_label, answer, expectedStatus, text) => {
    fakeHost(answer);
    settings().setVoiceActivationMode("push-to-talk");
    stop = startPushToTalk(() => undefined);
    await vi.waitFor(() => expect(status()).toEqual([expectedStatus, text]));
  });

  it("an empty shortcut asks for one", async () => {
    fakeHost(() => ({ registered: true }));
    settings().setVoiceActivationMode("push-to-talk");
    settings().setPushToTalkShortcut("  ");
    stop = startPushToTalk(() => undefined);
    await vi.waitFor(() => expect(status()).toEqual(["error", "Choose a shortcut for push-to-talk."]));
  });
});

describe("push-to-talk in a browser", () => {
  it("works on the page's own keys while it has focus, and says that a global key needs the desktop app", async () => {
    settings().setVoiceActivationMode("push-to-talk");
    const held: boolean[] = [];
    stop = startPushToTalk((h) => held.push(h));
    await vi.waitFor(() => expect(status()).toEqual(["unsupported", "Global push-to-talk only works in the desktop app."]));

    key("keydown", { key: "V", altKey: true, shiftKey: true });
    key("keydown", { key: "V", altKey: true, shiftKey: true, repeat: true });
    key("keyup", { key: "V", shiftKey: true });
    key("keydown", { key: "V", altKey: true });
    key("keydown", { key: "V", altKey: true, shiftKey: true });
    window.dispatchEvent(new Event("blur"));
    expect(held).toEqual([true, false, true, false]);

    settings().setVoiceActivationMode("open-mic");
    await vi.waitFor(() => expect(settings().voiceActivationMode).toBe("open-mic"));
    key("keydown", { key: "V", altKey: true, shiftKey: true });
    expect(held).toEqual([true, false, true, false]);
  });
});

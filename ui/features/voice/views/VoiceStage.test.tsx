import { render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { channel, member, server, signInAs } from "../../../lib/stores/serverFixtures";
import { participant } from "../../../lib/stores/testFixtures";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { useVoiceStore } from "../../../lib/stores/useVoiceStore";
import { cardColour, readVoiceQuality } from "./stageModel";
import { voiceLocationText } from "./VoiceDock";
import { VoiceStage } from "./VoiceStage";

const room = channel("v1", 0, null, { type: "voice", serverId: "s1", name: "Lounge", topic: null });

beforeEach(() => {
  signInAs("me");
  useSettingsStore.setState({ localMutedUsersByServer: {} });
  useVoiceStore.getState().resetAll();
  useServerStore.getState().reset();
  useServerStore.setState({ servers: [server({ id: "s1" })], members: { s1: [member("me"), member("ada", { avatarUrl: "/ada.png" })] } });
});

function connect(participants = [participant("me")]) {
  useVoiceStore.setState({ activeScope: "channel", activeChannelId: "v1", room: {}, participants });
}

describe("the voice stage", () => {
  it("before joining: waiting chips, the ready card and the join button", () => {
    render(<VoiceStage channel={room} fallbackTopic="Server topic" />);
    expect(screen.getByRole("heading", { name: "Lounge" })).toBeTruthy();
    expect(screen.getByText("Server topic")).toBeTruthy();
    expect(screen.getByText("Waiting stage")).toBeTruthy();
    expect(screen.getByText("Ready")).toBeTruthy();
    expect(screen.getByText("Stage is ready")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Leave channel" })).toBeNull();
    expect(screen.getByRole("button", { name: "Join channel" })).toHaveProperty("disabled", false);
  });

  it("while joining the button waits", () => {
    useVoiceStore.setState({ connecting: true });
    render(<VoiceStage channel={room} fallbackTopic="" />);
    expect(screen.getByRole("button", { name: "Connecting..." })).toHaveProperty("disabled", true);
    expect(screen.getByText("Connecting")).toBeTruthy();
  });

  it("alone in the room: the live stage, the leave button and the alone card", () => {
    connect([]);
    render(<VoiceStage channel={room} fallbackTopic="" />);
    expect(screen.getByText("Live stage")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Leave channel" })).toBeTruthy();
    expect(screen.getByText("You are alone for now")).toBeTruthy();
    expect(screen.getByText("Quick buttons are on the bottom right")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Join channel" })).toBeNull();
  });

  it.each([
    ["speaking", { isSpeaking: true }, false, "Speaking", "Voice line is open", true],
    ["speaking while muted", { isSpeaking: true, isMuted: true }, false, "Microphone off", "Microphone off", false],
    ["muted for me only, even while speaking", { isSpeaking: true }, true, "Locally muted", "Only you cannot hear their audio", false],
    ["quiet", {}, false, "Ready", "Voice line is open", false],
  ])("a participant %s", (_case, flags, locallyMuted, state, note, lit) => {
    connect([participant("me"), participant("ada", { displayName: "Ada", ...flags })]);
    if (locallyMuted) useSettingsStore.getState().setMemberLocallyMuted("s1", "ada", true);
    render(<VoiceStage channel={room} fallbackTopic="" />);
    expect(screen.getByText("2 people are on the same voice line.")).toBeTruthy();
    const card = screen.getByRole("listitem", { name: "Ada" });
    expect(card.querySelector(".voice-card-state")?.textContent).toBe(state);
    expect(card.querySelector(".voice-card-note")?.textContent).toBe(note);
    expect(card.classList.contains("is-speaking")).toBe(lit);
    expect(card.querySelector("img")?.getAttribute("src")).toBe("/ada.png");
  });

  it("says the same in Turkish", () => {
    useSettingsStore.getState().setLocalePreference("tr");
    connect([participant("me", { displayName: "Ben", isMuted: true })]);
    render(<VoiceStage channel={room} fallbackTopic="" />);
    expect(screen.getByText("Canlı sahne")).toBeTruthy();
    expect(screen.getByText("1 kişi aynı ses hattında.")).toBeTruthy();
    expect(within(screen.getByRole("listitem", { name: "Ben" })).getAllByText("Mikrofon kapalı")).toHaveLength(2);
  });
});

describe("the stage's and the dock's readings", () => {
  it.each([
    // worked by hand: "a" -> 97; "ab" -> 98 + (97 << 5) - 97 = 3105
    ["a", "#5a78c9"],
    ["ab", "#6f88c9"],
    ["", "#4b8eff"],
  ])("card colour of %j", (id, colour) => {
    expect(cardColour(id)).toBe(colour);
  });

  it("card colours stay within the six for long ids whose hash leaves 32 bits", () => {
    const id = "0f8fad5b-d9cb-469f-a165-70867728950e".repeat(4);
    expect(cardColour(id)).toMatch(/^#[0-9a-f]{6}$/);
    expect(cardColour(id)).toBe(cardColour(id));
  });

  it.each([
    [null, false, "unknown", 0, "neutral", "Ses sunucusu • bağlı değil"],
    ["channel", true, "unknown", 0, "neutral", "Ses sunucusu • bağlanıyor"],
    ["channel", false, "excellent", 4, "online", "Ses sunucusu • çok iyi"],
    ["channel", false, "good", 3, "online", "Ses sunucusu • iyi"],
    ["conversation", false, "poor", 2, "online", "Sesli sohbet • zayıf"],
    ["channel", false, "lost", 4, "offline", "Ses sunucusu • bağlantı koptu"],
    ["conversation", false, "unknown", 1, "neutral", "Sesli sohbet • ölçülüyor"],
  ] as const)("quality %s/%s/%s", (scope, connecting, quality, litBars, look, tooltip) => {
    expect(readVoiceQuality({ scope, connecting, quality })).toEqual({ litBars, look, tooltip });
  });

  const people = (...names: string[]) =>
    names.map((displayName, i) => ({ userId: `u${i}`, username: `u${i}`, displayName, avatarUrl: null, status: "online" as const, isOwner: false }));
  const conversation = (name: string | null, members: ReturnType<typeof people>) => ({
    id: "c1",
    type: "group" as const,
    name,
    members,
    lastMessage: null,
    lastMessageAt: null,
    updatedAt: "2024-01-01T00:00:00Z",
  });

  it.each([
    ["a channel", { scope: "channel", channelId: "v1", conversation: null }, "Deep Circuit / Lounge"],
    ["a named call", { scope: "conversation", channelId: null, conversation: conversation("  Crew  ", people("A")) }, "Crew"],
    ["an unnamed call", { scope: "conversation", channelId: null, conversation: conversation(" ", people("A", "B", "C", "D")) }, "A, B, C"],
    ["a call with nobody known", { scope: "conversation", channelId: null, conversation: null }, "Sesli sohbet"],
    ["no room", { scope: null, channelId: null, conversation: null }, null],
  ] as const)("presence line in %s", (_case, input, expected) => {
    expect(voiceLocationText({ ...input, servers: [server({ id: "s1" })], channels: { s1: [room] } })).toBe(expected);
  });
});

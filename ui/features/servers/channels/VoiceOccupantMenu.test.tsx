import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { VoiceParticipant } from "../../../lib/records";
import { channel, member, server, signInAs } from "../../../lib/stores/serverFixtures";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { defaultSettings, useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useToastStore } from "../../../lib/stores/useToastStore";
import { useVoiceStore } from "../../../lib/stores/useVoiceStore";
import { ChannelPanel } from "./ChannelPanel";
import { occupantMenuPlace } from "./VoiceOccupantMenu";

afterEach(() => {
  useServerStore.getState().reset();
  useVoiceStore.getState().resetAll();
  useSettingsStore.setState({ ...defaultSettings });
  useToastStore.setState({ toasts: [] });
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

const occupant = (userId: string, displayName: string, speaking = false): VoiceParticipant => ({
  userId,
  displayName,
  avatarUrl: null,
  isMuted: false,
  isSpeaking: speaking,
  isScreenSharing: false,
  screenShareLabel: null,
});

function inLounge() {
  signInAs("me");
  const store = useServerStore.getState();
  store.setServers([server({ id: "s1" }), server({ id: "s2", name: "Other" })]);
  store.setChannels("s1", [channel("lounge", 0, null, { name: "lounge", type: "voice" })]);
  store.setMembers("s1", [member("me"), member("bo"), member("cy")]);
  store.setActiveServer("s1");
  useVoiceStore.getState().setActiveChannel("lounge");
  useVoiceStore.getState().setParticipants([occupant("me", "Me"), occupant("bo", "Bo", true), occupant("cy", "Cy", true)]);
  render(<ChannelPanel />);
}

const occupantNamed = (name: string) => screen.getByText(name).closest(".voice-occupant") as HTMLElement;

describe("voice occupant menu", () => {
  it("sets a member's volume and local mute for this server only, with a confirmation", async () => {
    useSettingsStore.getState().setMemberVolume("s2", "bo", 30);
    inLounge();
    await userEvent.pointer({ keys: "[MouseRight]", target: occupantNamed("Bo") });
    const menu = screen.getByRole("menu", { name: "Bo" });
    expect(within(menu).getByRole("menuitem", { name: "Open profile" })).toBeTruthy();
    expect(within(menu).getByText("100%")).toBeTruthy();

    fireEvent.change(within(menu).getByRole("slider", { name: "User volume" }), { target: { value: "150" } });
    expect(useSettingsStore.getState().memberVolumesByServer).toEqual({ s1: { bo: 150 }, s2: { bo: 30 } });
    expect(within(menu).getByText("150%")).toBeTruthy();

    const mute = within(menu).getByRole("menuitemcheckbox", { name: /Mute only for me/ });
    expect(mute.getAttribute("aria-checked")).toBe("false");
    await userEvent.click(mute);
    expect(useSettingsStore.getState().localMutedUsersByServer).toEqual({ s1: ["bo"] });
    expect(mute.getAttribute("aria-checked")).toBe("true");
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(["Bo is now muted only for you"]);

    // Muted only for the user: marked so, never shown speaking, and no longer listed first.
    const bo = occupantNamed("Bo");
    expect(within(bo).getByLabelText("Locally muted")).toBeTruthy();
    expect(bo.className).not.toContain("is-speaking");
    const names = [...document.querySelectorAll(".voice-occupant .occupant-name")].map((n) => n.textContent);
    expect(names).toEqual(["Cy", "Me", "Bo"]);

    await userEvent.click(mute);
    expect(useSettingsStore.getState().localMutedUsersByServer).toEqual({});
    expect(useToastStore.getState().toasts.at(-1)?.message).toBe("Local mute was removed for Bo");

    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("offers the user only their profile, and closes on a press outside", async () => {
    inLounge();
    await userEvent.pointer({ keys: "[MouseRight]", target: occupantNamed("Me") });
    const menu = screen.getByRole("menu", { name: "Me" });
    expect(within(menu).queryByRole("slider")).toBeNull();
    expect(within(menu).queryByRole("menuitemcheckbox")).toBeNull();
    act(() => {
      document.body.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    });
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    ["at the pointer", { x: 100, y: 80 }, { left: 100, top: 80 }],
    ["pulled in from the right and bottom edges", { x: 990, y: 700 }, { left: 1024 - 232 - 12, top: 768 - 320 - 12 }],
    ["kept off the top left edge", { x: 2, y: 3 }, { left: 12, top: 12 }],
  ])("opens %s", (_label, pointer, expected) => {
    expect(occupantMenuPlace(pointer, { width: 1024, height: 768 })).toEqual(expected);
  });
});

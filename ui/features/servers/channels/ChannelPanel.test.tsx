import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { PermissionName } from "../../../lib/records";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useNotificationStore } from "../../../lib/stores/useNotificationStore";
import { useReadStateStore } from "../../../lib/stores/useReadStateStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useVoiceStore } from "../../../lib/stores/useVoiceStore";
import { useServersUi } from "../serversUi";
import { category, channel, server, signInAs } from "../../../lib/stores/serverFixtures";
import { ChannelPanel } from "./ChannelPanel";

afterEach(() => {
  useServerStore.getState().reset();
  useReadStateStore.getState().reset();
  useNotificationStore.getState().reset();
  useVoiceStore.getState().resetAll();
  useServersUi.getState().reset();
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

function showServer(ownerId: string, permissions: PermissionName[]) {
  signInAs("me");
  const store = useServerStore.getState();
  store.setServers([server({ ownerId, currentUserPermissions: permissions })]);
  store.setCategories("s1", [category("talk", 1, { name: "Talk" })]);
  store.setChannels("s1", [
    channel("general", 0, null, { name: "general" }),
    channel("news", 0, "talk", { name: "news" }),
    channel("lounge", 2, null, { name: "lounge", type: "voice" }),
  ]);
  store.setActiveServer("s1");
  render(<ChannelPanel />);
}

const menuItems = () => within(screen.getByRole("menu")).getAllByRole("menuitem").map((item) => item.textContent);

describe("channel panel", () => {
  it("draws the tree in layout order with the kind symbols", () => {
    showServer("me", []);
    const rows = within(screen.getByRole("tree", { name: "Channels" })).getAllByRole("treeitem");
    expect(rows.map((row) => row.textContent)).toEqual(["#general", "#news", "◉lounge"]);
    expect(screen.getByRole("button", { name: "Talk" }).textContent).toContain("≡");
  });

  it.each([
    ["owner", "me", [], ["Server settings", "Create invite", "Create channel", "Create category", "Delete server"]],
    ["administrator", "other", ["Administrator"], ["Server settings", "Create invite", "Create channel", "Create category", "Leave server"]],
    ["invites only", "other", ["CreateInvites"], ["Create invite", "Leave server"]],
    ["ManageInvites opens settings", "other", ["ManageInvites"], ["Server settings", "Leave server"]],
    ["channel creator", "other", ["CreateChannels"], ["Create channel", "Create category", "Leave server"]],
  ] as const)("server menu for %s", async (_label, ownerId, permissions, expected) => {
    showServer(ownerId, [...permissions]);
    await userEvent.click(screen.getByRole("button", { name: "Deep Circuit menu" }));
    expect(menuItems()).toEqual(expected);
    expect(screen.queryAllByRole("button", { name: "Add channel" })).toHaveLength((expected as readonly string[]).includes("Create channel") ? 1 : 0);
  });

  it.each([
    ["no edit or delete right: no menu", ["CreateChannels"], "general", null],
    ["edit only: settings and permissions", ["EditChannels"], "general", ["Settings", "Permissions"]],
    ["delete only: both disabled entries and delete", ["DeleteChannels"], "general", ["Settings", "Permissions", "Delete"]],
    ["category with create", ["CreateChannels"], "Talk", ["Create channel", "Settings", "Permissions"]],
  ] as const)("context menu: %s", async (_label, permissions, target, expected) => {
    showServer("other", [...permissions]);
    const subject = target === "Talk" ? screen.getByRole("button", { name: "Talk" }) : screen.getByRole("treeitem", { name: target });
    await userEvent.pointer({ keys: "[MouseRight]", target: subject });
    if (expected === null) {
      expect(screen.queryByRole("menu")).toBeNull();
      return;
    }
    expect(menuItems()).toEqual(expected);
    const settings = screen.getByRole("menuitem", { name: "Settings" }) as HTMLButtonElement;
    expect(settings.disabled).toBe(!permissions.includes("EditChannels" as never));
  });

  it("shows unread marks, mention badges up to 99+, occupants and the connected badge", () => {
    useReadStateStore.setState({ counts: { general: 2, news: 5 } });
    useNotificationStore.getState().setChannelTagCounts({ news: 100, general: 3 });
    useVoiceStore.getState().setChannelParticipantsSnapshot(["lounge"], {
      lounge: [{ userId: "bo", displayName: "Bo", avatarUrl: null, isMuted: false, isSpeaking: false, isScreenSharing: false, screenShareLabel: null }],
    });
    showServer("me", []);
    act(() => {
      useServerStore.getState().setActiveChannel("general");
      useVoiceStore.getState().setActiveChannel("lounge");
    });
    const general = screen.getByRole("treeitem", { name: /general/ });
    const news = screen.getByRole("treeitem", { name: /news/ });
    expect(general.className).toContain("is-active");
    expect(general.className).not.toContain("is-unread");
    expect(news.className).toContain("is-unread");
    expect(news.querySelector(".badge")?.textContent).toBe("99+");
    expect(general.querySelector(".badge")?.textContent).toBe("3");
    const lounge = screen.getByRole("treeitem", { name: /lounge/ });
    expect(lounge.className).toContain("is-connected");
    expect(within(lounge).getByText("Connected")).toBeTruthy();
  });

  it("collapsing a category hides its channels and turns the caret", async () => {
    showServer("me", []);
    const talk = screen.getByRole("button", { name: "Talk" });
    await userEvent.click(talk);
    expect(talk.getAttribute("aria-expanded")).toBe("false");
    expect(screen.queryByRole("treeitem", { name: /news/ })).toBeNull();
    talk.focus();
    await userEvent.keyboard("{Enter}");
    expect(screen.getByRole("treeitem", { name: /news/ })).toBeTruthy();
  });
});

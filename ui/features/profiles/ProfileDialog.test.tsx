import { render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userApi } from "../../lib/api/userApi";
import { translate } from "../../lib/i18n";
import type { ProfileSummary } from "../../lib/records";
import { member } from "../../lib/stores/serverFixtures";
import { useProfileStore } from "../../lib/stores/useProfileStore";
import { useRealtimeStore } from "../../lib/stores/useRealtimeStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useToastStore } from "../../lib/stores/useToastStore";
import { ProfileDialog } from "./ProfileDialog";

const summary = (extra: Partial<ProfileSummary> = {}): ProfileSummary => ({
  userId: "bob",
  username: "bob",
  displayName: "Bob",
  avatarUrl: null,
  status: "online",
  isBot: false,
  isCurrentUser: false,
  isFriend: false,
  friendsSince: null,
  directConversationId: null,
  mutualServers: [],
  mutualFriends: [],
  ...extra,
});

beforeEach(() => {
  useServerStore.getState().reset();
  useRealtimeStore.getState().reset();
  useToastStore.setState({ toasts: [] });
  vi.spyOn(userApi, "getNote").mockResolvedValue({ content: null });
});
afterEach(() => {
  useProfileStore.getState().closeProfile();
  vi.restoreAllMocks();
});

async function showProfile(profile: ProfileSummary, serverId: string | null = null) {
  vi.spyOn(userApi, "getProfileSummary").mockResolvedValue(profile);
  useProfileStore.getState().openProfile({ userId: profile.userId, serverId });
  render(<ProfileDialog onSetBlocked={vi.fn()} onSendMessage={vi.fn()} />);
  await screen.findByRole("heading", { name: new RegExp(profile.displayName, "i") });
}

const tabs = () => screen.getAllByRole("tab").map((tab) => tab.textContent);
const blockButton = () => screen.queryByRole("button", { name: translate("social.actions.block") });

describe("ProfileDialog", () => {
  it("another person: mutual tabs, a block button and their own presence", async () => {
    await showProfile(summary());
    expect(tabs()).toEqual([translate("profile.tab.info"), translate("profile.tab.mutualServers"), translate("profile.tab.mutualFriends")]);
    expect(blockButton()).not.toBeNull();
    expect(screen.getByText(translate("presence.online"))).toBeDefined();
    expect(screen.getByText(translate("profile.badge.notFriend"))).toBeDefined();
  });

  it("a bot shows its badge and offers no block", async () => {
    await showProfile(summary({ isBot: true, displayName: "Helper" }));
    expect(screen.getByText(translate("common.botBadge"))).toBeDefined();
    expect(blockButton()).toBeNull();
  });

  it("one's own profile: own tabs, no friend badge, and offline while live updates are down", async () => {
    useRealtimeStore.getState().setStatus("error");
    await showProfile(summary({ isCurrentUser: true, status: "online" }));
    expect(tabs()).toEqual([translate("profile.tab.info"), translate("profile.tab.servers"), translate("profile.tab.friends")]);
    expect(screen.getByText(translate("presence.offline"))).toBeDefined();
    expect(screen.queryByText(translate("profile.badge.notFriend"))).toBeNull();
    expect(blockButton()).toBeNull();
  });

  it.each([
    ["2025-03-04T10:00:00Z", /2025/],
    ["not a date", new RegExp(translate("common.unknown"))],
  ])("a friend since %s reads as such", async (since, expected) => {
    await showProfile(summary({ isFriend: true, friendsSince: since }));
    const badge = screen.getByText((text) => text.startsWith(translate("profile.badge.friend")));
    expect(badge.textContent).toMatch(expected);
  });

  it("names the server nickname only when it differs from the display name beyond case", async () => {
    useServerStore.getState().setMembers("s1", [member("bob", { displayName: "Bob", nickname: "bob" })]);
    await showProfile(summary(), "s1");
    expect(screen.queryByText(translate("profile.modal.nicknameInServer", { value: "bob" }))).toBeNull();

    useServerStore.getState().setMembers("s1", [member("bob", { displayName: "Bob", nickname: "Captain" })]);
    await screen.findByText(translate("profile.modal.nicknameInServer", { value: "Captain" }));
  });

  it("a profile that cannot be read closes with its message", async () => {
    vi.spyOn(userApi, "getProfileSummary").mockRejectedValue(new Error("down"));
    useProfileStore.getState().openProfile({ userId: "bob" });
    render(<ProfileDialog onSetBlocked={vi.fn()} onSendMessage={vi.fn()} />);
    await waitFor(() => expect(useProfileStore.getState().profile).toBeNull());
    expect(useToastStore.getState().toasts).toMatchObject([{ type: "error", message: translate("profile.toast.loadFailed") }]);
  });
});

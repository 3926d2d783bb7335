import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeTransport } from "../../lib/api/testSupport";
import type { Channel, PermissionName } from "../../lib/records";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { useMessageStore } from "../../lib/stores/useMessageStore";
import { useReadStateStore } from "../../lib/stores/useReadStateStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { channel, server, signInAs } from "../../lib/stores/serverFixtures";
import { ChannelChatPanel } from "./ChannelChatPanel";
import { timelinePermissions } from "./timeline/permissionFlags";

// The panel's frame against an in-memory transport (a unit run has no service); the history
// request of the timeline inside it answers with an empty channel.

afterEach(() => {
  useMessageStore.getState().reset();
  useReadStateStore.getState().reset();
  useServerStore.getState().reset();
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

function show(topic: string | null, id = "c1") {
  signInAs("me");
  useServerStore.getState().setServers([server()]);
  installFakeTransport({ [`GET /channels/${id}/messages`]: () => ({ status: 200, body: { messages: [], hasMore: false, oldestId: null } }) });
  const record = channel(id, 0, null, { name: "general", topic });
  return { record, ...render(<ChannelChatPanel channel={record} focusText="Deep work only" memberCount={12} />) };
}

describe("channel chat panel", () => {
  it("heads the channel with its topic, else the server focus, and the member count", async () => {
    show(null);
    const panel = screen.getByRole("region", { name: "general" });
    expect(within(panel).getByText("Deep work only")).toBeTruthy();
    expect(within(panel).getByText("12 members")).toBeTruthy();
    expect(await screen.findByText("There is no trace in this channel yet")).toBeTruthy();
  });

  it("offers clearing the search only for non-blank text, and starts afresh on another channel", async () => {
    const { rerender, record } = show("Build log");
    expect(screen.getByText("Build log")).toBeTruthy();
    const search = screen.getByRole("searchbox", { name: "Search messages" });
    await userEvent.type(search, "   ");
    expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();
    await userEvent.type(search, "deploy");
    await userEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect((search as HTMLInputElement).value).toBe("");

    const pins = screen.getByRole("button", { name: "Pinned messages" });
    await userEvent.click(pins);
    expect(pins.getAttribute("aria-pressed")).toBe("true");
    await userEvent.type(search, "deploy");
    installFakeTransport({ "GET /channels/c2/messages": () => ({ status: 200, body: { messages: [], hasMore: false, oldestId: null } }) });
    rerender(<ChannelChatPanel channel={{ ...record, id: "c2", name: "random" }} focusText="Deep work only" memberCount={12} />);
    expect((screen.getByRole("searchbox", { name: "Search messages" }) as HTMLInputElement).value).toBe("");
    expect(screen.getByRole("button", { name: "Pinned messages" }).getAttribute("aria-pressed")).toBe("false");
    expect(await screen.findByText("There is no trace in this channel yet")).toBeTruthy();
  });
});

describe("timeline permissions", () => {
  const perms = (list: PermissionName[]) => list;
  it.each([
    ["nothing", "owner-x", [], [], [], { canManageMessages: false, canReact: false, canManageReactions: false }],
    ["owner reacts and manages reactions, not messages", "me", [], [], [], { canManageMessages: false, canReact: true, canManageReactions: true }],
    ["ManageMessages on the channel", "owner-x", [], perms(["ManageMessages"]), [], { canManageMessages: true, canReact: false, canManageReactions: false }],
    ["ManageMessages on the server", "owner-x", perms(["ManageMessages"]), [], [], { canManageMessages: true, canReact: false, canManageReactions: false }],
    ["Administrator in the channel's effective permissions", "owner-x", [], [], perms(["Administrator"]), { canManageMessages: false, canReact: true, canManageReactions: true }],
    ["AddReactions only", "owner-x", [], [], perms(["AddReactions"]), { canManageMessages: false, canReact: true, canManageReactions: false }],
  ] as const)("%s", (_label, ownerId, serverPerms, channelUserPerms, effective, expected) => {
    const record: Channel = channel("c1", 0, null, {
      currentUserPermissions: [...channelUserPerms],
      effectivePermissions: [...effective],
    });
    expect(timelinePermissions(server({ ownerId, currentUserPermissions: [...serverPerms] }), record, "me")).toEqual(expected);
  });
});

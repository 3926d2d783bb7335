import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import type { PermissionName } from "../../../lib/records";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useNotificationStore } from "../../../lib/stores/useNotificationStore";
import { useReadStateStore } from "../../../lib/stores/useReadStateStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useServersUi } from "../serversUi";
import { server, signInAs } from "../../../lib/stores/serverFixtures";
import { ServerDock } from "./ServerDock";

afterEach(() => {
  useServerStore.getState().reset();
  useReadStateStore.getState().reset();
  useNotificationStore.getState().reset();
  useServersUi.getState().reset();
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

describe("server dock", () => {
  it.each([
    ["nothing unread", 0, {}, null],
    ["notifications and channel counts add up", 3, { a: 4, b: 5 }, "12"],
    ["negative counts count as zero", 2, { a: -7, b: 1 }, "3"],
    ["above 99", 40, { a: 50, b: 20 }, "99+"],
  ] as const)("home badge: %s", (_label, notifications, counts, expected) => {
    signInAs("me");
    useNotificationStore.getState().setUnreadCount(notifications);
    useReadStateStore.setState({ counts: { ...counts } });
    render(<ServerDock onHome={() => {}} />);
    const home = screen.getByRole("button", { name: "Home" });
    expect(home.querySelector(".dock-badge")?.textContent ?? null).toBe(expected);
  });

  it.each([
    ["owner", "me", [], ["Server settings", "Delete server"]],
    ["ManageRoles", "other", ["ManageRoles"], ["Server settings", "Leave server"]],
    ["ManageServerSettings", "other", ["ManageServerSettings"], ["Server settings", "Leave server"]],
    ["Administrator alone is read literally", "other", ["Administrator"], ["Leave server"]],
    ["plain member", "other", ["ViewChannel"], ["Leave server"]],
  ] as const)("right-click menu for %s", async (_label, ownerId, permissions, expected) => {
    signInAs("me");
    useServerStore.getState().setServers([server({ ownerId, currentUserPermissions: [...permissions] as PermissionName[] })]);
    render(<ServerDock onHome={() => {}} />);
    await userEvent.pointer({ keys: "[MouseRight]", target: screen.getByRole("button", { name: "Deep Circuit" }) });
    const menu = screen.getByRole("menu", { name: "Deep Circuit" });
    expect(within(menu).getAllByRole("menuitem").map((item) => item.textContent)).toEqual(expected);
  });

  it("asks before leaving and opens the create-or-join dialog from the add button", async () => {
    signInAs("me");
    useServerStore.getState().setServers([server({ ownerId: "other" })]);
    render(<ServerDock onHome={() => {}} />);
    await userEvent.pointer({ keys: "[MouseRight]", target: screen.getByRole("button", { name: "Deep Circuit" }) });
    await userEvent.click(screen.getByRole("menuitem", { name: "Leave server" }));
    const confirm = await screen.findByRole("dialog", { name: "Leave server" });
    expect(within(confirm).queryByRole("textbox")).toBeNull();
    expect(within(confirm).getByText("This action removes the server from your account.")).toBeTruthy();
    await userEvent.click(within(confirm).getByRole("button", { name: "Cancel" }));

    await userEvent.click(screen.getByRole("button", { name: "Add server" }));
    expect(await screen.findByRole("dialog", { name: "Create a server" })).toBeTruthy();
    await userEvent.click(screen.getByRole("tab", { name: "Join" }));
    expect(screen.getByRole("dialog", { name: "Join a server" })).toBeTruthy();
  });
});

import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeTransport, type Route } from "../../../lib/api/testSupport";
import type { PermissionName, ServerMember } from "../../../lib/records";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { member, role, server, signInAs } from "../../../lib/stores/serverFixtures";
import { RolesTab } from "./RolesTab";

// Requests are answered by an in-memory transport; the service's own rules are tested in C++.

afterEach(() => {
  useServerStore.getState().reset();
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

const roles = [
  role("everyone", 0, { isSystemDefault: true, name: "@everyone", permissions: ["ViewChannel"] }),
  role("low", 1, { name: "Low" }),
  role("mod", 2, { name: "Mod", permissions: ["ManageRoles"] }),
  role("top", 3, { name: "Top", colorHex: "#E74C3C" }),
];

function showAs(roleIds: string[], permissions: PermissionName[], routes: Record<string, Route> = {}, others: ServerMember[] = []) {
  signInAs("me");
  const store = useServerStore.getState();
  const srv = server({ ownerId: "owner", currentUserPermissions: permissions });
  store.setServers([srv]);
  store.setRoles("s1", roles);
  store.setMembers("s1", [member("me", { roleIds, displayName: "Me", nickname: null }), ...others]);
  installFakeTransport(routes);
  render(<RolesTab server={srv} />);
}

const optionNames = () => within(screen.getByRole("listbox", { name: "Roles" })).getAllByRole("option").map((o) => o.querySelector(".role-name")?.textContent);

describe("role editor", () => {
  it("lists roles most senior first with the default role last, and locks roles at or above the user", async () => {
    showAs(["mod"], ["ManageRoles"]);
    expect(optionNames()).toEqual(["Top", "Mod", "Low", "@everyone"]);
    // The first role is selected and, being above the user, cannot be edited.
    expect((screen.getByRole("textbox", { name: "Role name" }) as HTMLInputElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Save role" }) as HTMLButtonElement).disabled).toBe(true);
    const reorderable = within(screen.getByRole("listbox", { name: "Roles" }))
      .getAllByRole("option")
      .filter((o) => o.className.includes("is-reorderable"))
      .map((o) => o.querySelector(".role-name")?.textContent);
    expect(reorderable).toEqual(["Low"]);

    await userEvent.click(screen.getByRole("option", { name: /@everyone/ }));
    expect((screen.getByRole("textbox", { name: "Role name" }) as HTMLInputElement).disabled).toBe(true);
    expect((screen.getByRole("checkbox", { name: /Display members separately/ }) as HTMLInputElement).disabled).toBe(true);
    expect((screen.getByRole("checkbox", { name: /View channel/ }) as HTMLInputElement).disabled).toBe(false);
    expect(screen.queryByRole("button", { name: "Delete role" })).toBeNull();
  });

  it("a member without a custom role may not create roles even with ManageRoles", () => {
    showAs([], ["ManageRoles"]);
    expect((screen.getByRole("button", { name: "Create role" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("saves all five fields of a manageable role, with the colour upper-case", async () => {
    const sent: unknown[] = [];
    showAs(["mod"], ["ManageRoles"], {
      "PATCH /servers/s1/roles/low": (request) => {
        sent.push(request.body);
        return { status: 200, body: { ...roles[1], ...(request.body as object) } };
      },
      // A failed reload after a save keeps what is shown; the save itself succeeded.
      "GET /servers/s1": () => ({ status: 500 }),
      "GET /servers/s1/channels/categories": () => ({ status: 200, body: [] }),
      "GET /servers/s1/channels": () => ({ status: 200, body: [] }),
      "GET /servers/s1/members": () => ({ status: 200, body: [] }),
      "GET /servers/s1/members/directory": () => ({ status: 200, body: { members: [], nextCursor: null } }),
      "GET /servers/s1/read-states": () => ({ status: 200, body: [] }),
      "GET /servers/s1/roles": () => ({ status: 200, body: roles }),
      "GET /servers/s1/commands": () => ({ status: 200, body: [] }),
      "GET /servers/s1/voice-state": () => ({ status: 200, body: [] }),
    });
    await userEvent.click(screen.getByRole("option", { name: /Low/ }));
    const name = screen.getByRole("textbox", { name: "Role name" });
    await userEvent.clear(name);
    await userEvent.type(name, " Helpers ");
    await userEvent.click(screen.getByRole("button", { name: "#2ECC71" }));
    await userEvent.click(screen.getByRole("checkbox", { name: /Role mentions/ }));
    await userEvent.click(screen.getByRole("checkbox", { name: /Kick members/ }));
    await userEvent.click(screen.getByRole("button", { name: "Save role" }));
    await expect.poll(() => sent).toEqual([
      { name: "Helpers", colorHex: "#2ECC71", permissions: ["KickMembers"], displaySeparately: false, mentionable: true },
    ]);
  });
});

describe("role assignment", () => {
  // The reload after a save fails on its first request; what the save wrote stays.
  const reload: Record<string, Route> = {
    "GET /servers/s1": () => ({ status: 500 }),
    "GET /servers/s1/channels/categories": () => ({ status: 200, body: [] }),
    "GET /servers/s1/channels": () => ({ status: 200, body: [] }),
    "GET /servers/s1/members": () => ({ status: 200, body: [] }),
    "GET /servers/s1/members/directory": () => ({ status: 200, body: { members: [], nextCursor: null } }),
    "GET /servers/s1/read-states": () => ({ status: 200, body: [] }),
    "GET /servers/s1/roles": () => ({ status: 200, body: roles }),
    "GET /servers/s1/commands": () => ({ status: 200, body: [] }),
    "GET /servers/s1/voice-state": () => ({ status: 200, body: [] }),
  };

  function showWithMembers(routes: Record<string, Route>) {
    showAs(["mod"], ["ManageRoles"], { ...reload, ...routes }, [
      member("ada", { roleIds: ["low", "gone"], displayName: "Ada", nickname: null }),
      member("boss", { roleIds: ["top"], displayName: "Boss", nickname: null }),
      member("owner", { displayName: "Owner", nickname: null }),
    ]);
  }

  const openFor = async (name: string) => {
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Member" }), name);
    await userEvent.click(screen.getByRole("button", { name: "Manage roles" }));
    return screen.getByRole("dialog", { name: name });
  };

  it("offers only members below the user, grants only roles below the user, and keeps roles it cannot grant", async () => {
    const sent: unknown[] = [];
    showWithMembers({
      "PUT /servers/s1/members/ada/roles": (request) => {
        sent.push(request.body);
        return { status: 204 };
      },
    });
    const picker = screen.getByRole("combobox", { name: "Member" });
    expect(within(picker).getAllByRole("option").map((o) => o.textContent)).toEqual(["Choose member", "Ada", "Me"]);

    const dialog = await openFor("Ada");
    const boxes = within(dialog).getAllByRole("checkbox") as HTMLInputElement[];
    expect(boxes.map((b) => [b.closest("label")?.querySelector(".member-role-name")?.textContent, b.checked, b.disabled])).toEqual([
      ["Top", false, true],
      ["Mod", false, true],
      ["Low", true, false],
    ]);
    expect(within(dialog).getByText("Manage roles", { selector: "small" })).toBeTruthy();

    await userEvent.click(within(dialog).getByRole("checkbox", { name: /Low/ }));
    await userEvent.click(within(dialog).getByRole("button", { name: "Save roles" }));
    await expect.poll(() => sent).toEqual([{ roleIds: ["gone"] }]);
    await expect.poll(() => screen.queryByRole("dialog")).toBeNull();
    expect(useServerStore.getState().members.s1?.find((m) => m.userId === "ada")?.roleIds).toEqual(["gone"]);
  });

  it("keeps the dialog and the choice when the service refuses, with its reason", async () => {
    showWithMembers({
      "PUT /servers/s1/members/me/roles": () => ({
        status: 403,
        body: { code: "auth.forbidden", message: "Forbidden", metadata: {} },
      }),
    });
    const dialog = await openFor("Me");
    await userEvent.click(within(dialog).getByRole("checkbox", { name: /Low/ }));
    await userEvent.click(within(dialog).getByRole("button", { name: "Save roles" }));
    const alert = await within(dialog).findByRole("alert");
    expect(alert.textContent).not.toBe("");
    expect((within(dialog).getByRole("checkbox", { name: /Low/ }) as HTMLInputElement).checked).toBe(true);
    expect(useServerStore.getState().members.s1?.find((m) => m.userId === "me")?.roleIds).toEqual(["mod"]);
  });

  it("is not offered to a user with no role to grant", () => {
    showAs([], ["ManageRoles"]);
    expect(screen.queryByRole("button", { name: "Manage roles" })).toBeNull();
  });
});

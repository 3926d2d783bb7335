import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeTransport } from "../../../lib/api/testSupport";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { channel, member, role, server, signInAs } from "../../../lib/stores/serverFixtures";
import { OverrideDialog } from "./OverrideDialog";

// The service is replaced by an in-memory transport here; the end-to-end tests save real rules.

afterEach(() => {
  useServerStore.getState().reset();
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

const general = channel("c1", 0, null, { name: "general" });

function open(rules: unknown[]) {
  signInAs("me");
  const store = useServerStore.getState();
  store.setServers([server({ ownerId: "me" })]);
  store.setRoles("s1", [role("mods", 5, { name: "Mods" }), role("everyone", 0, { isSystemDefault: true, name: "@everyone" })]);
  store.setMembers("s1", [member("bo", { nickname: "Bobby" })]);
  const saved: unknown[] = [];
  const transport = installFakeTransport({
    "GET /servers/s1/channels/c1/permissions": () => ({ status: 200, body: rules }),
    "PUT /servers/s1/channels/c1/permissions": (request) => {
      saved.push(request.body);
      return { status: 204 };
    },
    "GET /servers/s1": () => ({ status: 200, body: server({ ownerId: "me" }) }),
    "GET /servers/s1/channels/categories": () => ({ status: 200, body: [] }),
    "GET /servers/s1/channels": () => ({ status: 200, body: [general] }),
    "GET /servers/s1/members": () => ({ status: 200, body: [] }),
    "GET /servers/s1/members/directory": () => ({ status: 200, body: { members: [], nextCursor: null } }),
    "GET /servers/s1/read-states": () => ({ status: 200, body: [] }),
    "GET /servers/s1/roles": () => ({ status: 200, body: [] }),
    "GET /servers/s1/commands": () => ({ status: 200, body: [] }),
    "GET /servers/s1/voice-state": () => ({ status: 200, body: [] }),
  });
  let closed = false;
  render(<OverrideDialog serverId="s1" surface={{ kind: "channel", channel: general }} onClose={() => (closed = true)} />);
  return { saved, transport, closed: () => closed };
}

describe("channel-panel permission dialog", () => {
  it("puts @everyone first, adds a rule per target once, and saves only rules with something set", async () => {
    const { saved, closed } = open([
      { id: "r1", targetType: "Role", targetRoleId: "mods", targetUserId: null, allowPermissions: ["Speak"], denyPermissions: [] },
    ]);
    const rows = await screen.findAllByRole("region");
    expect(rows.map((r) => r.getAttribute("aria-label"))).toEqual(["@everyone", "Mods"]);

    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Add rule for member" }), "bo");
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Add rule for member" }), "bo");
    expect(screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"))).toEqual(["@everyone", "Mods", "Bobby"]);

    // Deny then allow on @everyone moves the permission from one set to the other.
    const everyoneDeny = screen.getByRole("group", { name: "@everyone Deny" });
    const everyoneAllow = screen.getByRole("group", { name: "@everyone Allow" });
    await userEvent.click(within(everyoneDeny).getByRole("button", { name: "View channel" }));
    await userEvent.click(within(everyoneAllow).getByRole("button", { name: "Send messages" }));
    await userEvent.click(within(everyoneAllow).getByRole("button", { name: "View channel" }));
    expect(within(everyoneDeny).getByRole("button", { name: "View channel" }).getAttribute("aria-pressed")).toBe("false");

    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await expect.poll(() => saved).toHaveLength(1);
    expect(saved[0]).toEqual({
      overrides: [
        { targetType: "Everyone", targetRoleId: null, targetUserId: null, allowPermissions: ["ViewChannel", "SendMessages"], denyPermissions: [] },
        { targetType: "Role", targetRoleId: "mods", targetUserId: null, allowPermissions: ["Speak"], denyPermissions: [] },
      ],
    });
    await expect.poll(closed).toBe(true);
  });

  it("saving with every pill cleared sends an empty list", async () => {
    const { saved } = open([
      { id: "e", targetType: "Everyone", targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: ["ViewChannel"] },
    ]);
    const deny = await screen.findByRole("group", { name: "@everyone Deny" });
    await userEvent.click(within(deny).getByRole("button", { name: "View channel" }));
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    await expect.poll(() => saved).toEqual([{ overrides: [] }]);
  });
});

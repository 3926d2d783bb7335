import { describe, expect, it } from "vitest";
import type { PermissionName } from "../../../lib/records";
import { channel, member, role, server } from "../../../lib/stores/serverFixtures";
import {
  assignableRoles,
  canCreateRoles,
  canEditMemberRoles,
  canManageRole,
  canModerateMember,
  canMoveMember,
  hasChannelPermission,
  hasServerPermission,
  highestPosition,
  type HierarchyContext,
} from "./checks";

// Roles: admin 30, mod 20, helper 10 (all with a name that sorts against position), @everyone 0.
const roles = [
  role("helper", 10),
  role("everyone", 0, { isSystemDefault: true, name: "@everyone" }),
  role("admin", 30),
  role("mod", 20),
  role("peer", 20, { name: "Peer" }),
];

const people = {
  owner: member("owner"),
  admin: member("admin-user", { roleIds: ["admin"] }),
  mod: member("mod-user", { roleIds: ["mod", "helper"] }),
  peer: member("peer-user", { roleIds: ["peer"] }),
  helper: member("helper-user", { roleIds: ["helper", "gone-role"] }),
  plain: member("plain-user", { roleIds: ["everyone"] }),
};
type Person = keyof typeof people;

function as(who: Person, permissions: PermissionName[]): HierarchyContext {
  return {
    server: server({ ownerId: "owner", currentUserPermissions: permissions }),
    userId: people[who].userId,
    self: people[who],
    roles,
  };
}

describe("permission answers", () => {
  const srv = server({ ownerId: "owner", currentUserPermissions: ["KickMembers"] });
  it.each([
    ["no server", null, "KickMembers", "u", false],
    ["owner holds everything", srv, "BanMembers", "owner", true],
    ["listed permission", srv, "KickMembers", "u", true],
    ["unlisted permission", srv, "BanMembers", "u", false],
    ["administrator stands for all", server({ currentUserPermissions: ["Administrator"] }), "BanMembers", "u", true],
    ["missing list", server({ currentUserPermissions: undefined as unknown as PermissionName[] }), "ViewChannel", "u", false],
  ] as const)("server: %s", (_label, s, permission, userId, expected) => {
    expect(hasServerPermission(s, permission, userId)).toBe(expected);
  });

  it.each([
    ["no channel", srv, null, "AddReactions", "u", false],
    ["owner in any channel", srv, channel("c", 0), "AddReactions", "owner", true],
    ["effective list", srv, channel("c", 0, null, { effectivePermissions: ["AddReactions"] }), "AddReactions", "u", true],
    ["server list does not count", srv, channel("c", 0, null, { effectivePermissions: [] }), "KickMembers", "u", false],
    ["absent list counts as empty", srv, channel("c", 0, null, { effectivePermissions: null }), "AddReactions", "u", false],
    ["administrator in the channel", srv, channel("c", 0, null, { effectivePermissions: ["Administrator"] }), "Speak", "u", true],
  ] as const)("channel: %s", (_label, s, c, permission, userId, expected) => {
    expect(hasChannelPermission(s, c, permission, userId)).toBe(expected);
  });
});

describe("role hierarchy", () => {
  it.each([
    ["owner", 0],
    ["admin", 30],
    ["mod", 20],
    ["helper", 10],
    ["plain", 0],
  ] as const)("highest position of %s is %i (unknown ids and the default role skipped)", (who, expected) => {
    expect(highestPosition(roles, people[who])).toBe(expected);
  });

  it.each([
    ["owner without any role", "owner", [], true],
    ["mod with ManageRoles", "mod", ["ManageRoles"], true],
    ["administrator with a role", "admin", ["Administrator"], true],
    ["ManageRoles but no custom role", "plain", ["ManageRoles"], false],
    ["a role but no ManageRoles", "mod", [], false],
  ] as const)("create roles: %s", (_label, who, permissions, expected) => {
    expect(canCreateRoles(as(who, [...permissions]))).toBe(expected);
  });

  it.each([
    ["mod manages a lower role", "mod", "helper", true],
    ["mod cannot manage an equal role", "mod", "peer", false],
    ["mod cannot manage its own role", "mod", "mod", false],
    ["mod cannot manage a higher role", "mod", "admin", false],
    ["mod manages the default role", "mod", "everyone", true],
    ["no custom role: not even the default role", "plain", "everyone", false],
    ["owner manages the top role", "owner", "admin", true],
  ] as const)("manage role: %s", (_label, who, roleId, expected) => {
    const target = roles.find((r) => r.id === roleId)!;
    const permissions: PermissionName[] = who === "owner" ? [] : ["ManageRoles"];
    expect(canManageRole(as(who, permissions), target)).toBe(expected);
  });

  it.each([
    ["mod edits their own roles", "mod", "mod", true],
    ["mod edits a lower member", "mod", "helper", true],
    ["mod cannot edit an equal member", "mod", "peer", false],
    ["mod cannot edit the owner", "mod", "owner", false],
    ["owner edits anyone", "owner", "admin", true],
  ] as const)("edit member roles: %s", (_label, who, target, expected) => {
    expect(canEditMemberRoles(as(who, ["ManageRoles"]), people[target])).toBe(expected);
  });

  it("offers only manageable roles, most senior first, never the default role", () => {
    expect(assignableRoles(as("mod", ["ManageRoles"]), roles).map((r) => r.id)).toEqual(["helper"]);
    expect(assignableRoles(as("owner", []), roles).map((r) => r.id)).toEqual(["admin", "mod", "peer", "helper"]);
  });

  it.each([
    ["administrator over a lower member", "admin", ["Administrator"], "mod", true],
    ["administrator against an equal highest role", "peer", ["Administrator"], "mod", false],
    ["moderator without the permission", "mod", [], "helper", false],
    ["anyone against the owner", "admin", ["Administrator"], "owner", false],
    ["owner against anyone else", "owner", [], "admin", true],
    ["owner against themself", "owner", [], "owner", false],
    ["member against themself", "mod", ["KickMembers"], "mod", false],
  ] as const)("moderate: %s", (_label, who, permissions, target, expected) => {
    expect(canModerateMember(as(who, [...permissions]), people[target], "KickMembers")).toBe(expected);
  });

  it.each([
    ["own entry needs only MoveMembers", "helper", ["MoveMembers"], "helper", true],
    ["own entry without MoveMembers", "helper", [], "helper", false],
    ["another member follows the hierarchy", "helper", ["MoveMembers"], "mod", false],
    ["a lower member", "mod", ["MoveMembers"], "helper", true],
  ] as const)("move: %s", (_label, who, permissions, target, expected) => {
    expect(canMoveMember(as(who, [...permissions]), people[target])).toBe(expected);
  });
});

import { describe, expect, it } from "vitest";
import type { Role, ServerMember } from "../../../lib/records";
import { groupMembers, memberNameColour } from "./grouping";

const role = (id: string, position: number, extra: Partial<Role> = {}): Role => ({
  id,
  name: id,
  colorHex: null,
  permissions: [],
  position,
  isSystemDefault: false,
  displaySeparately: false,
  mentionable: false,
  ...extra,
});

const member = (name: string, status: ServerMember["status"], roleIds: string[] = [], nickname: string | null = null): ServerMember => ({
  userId: name,
  username: name,
  displayName: name,
  nickname,
  avatarUrl: null,
  status,
  roleIds,
  isMuted: false,
  isTextMuted: false,
  timedOutUntil: null,
  mentionsEnabled: true,
  isBot: false,
  joinedAt: "2026-01-01T00:00:00Z",
});

const roles = [
  role("everyone", 0, { isSystemDefault: true, displaySeparately: true }),
  role("mods", 5, { displaySeparately: true, colorHex: "#ff0000" }),
  role("admins", 9, { displaySeparately: true }),
  role("helpers", 3, { colorHex: "#00ff00" }),
];

describe("groupMembers", () => {
  it("puts people under their most senior separate role, then Online by name, then Offline by seniority", () => {
    const groups = groupMembers(
      [
        member("zed", "online", ["everyone"]),
        member("amy", "idle", ["mods", "admins"]),
        member("bob", "dnd", ["mods"]),
        member("cat", "online", ["helpers"], "Aardvark"),
        member("dan", "offline", ["admins"]),
        member("eve", "offline", []),
        member("fay", "strange" as ServerMember["status"], ["mods"]),
      ],
      roles,
    );
    expect(groups.map((g) => [g.key, g.members.map((m) => m.userId)])).toEqual([
      ["role:admins", ["amy"]],
      ["role:mods", ["bob"]],
      ["online", ["cat", "zed"]],
      ["offline", ["dan", "fay", "eve"]],
    ]);
  });

  it("leaves out empty groups", () => {
    expect(groupMembers([member("eve", "offline")], roles).map((g) => g.key)).toEqual(["offline"]);
    expect(groupMembers([], roles)).toEqual([]);
  });

  it("names take the colour of the most senior coloured role", () => {
    expect(memberNameColour(member("amy", "online", ["helpers", "mods", "admins"]), roles)).toBe("#ff0000");
    expect(memberNameColour(member("eve", "online", ["everyone"]), roles)).toBeNull();
  });
});

import { describe, expect, it } from "vitest";
import type { PermissionOverride } from "../../../lib/records";
import { addRuleFor, cyclePill, dialogPayload, dialogRows, pillState, retarget, toggleIn, type RuleDraft } from "./overrideRules";

const empty = (extra: Partial<RuleDraft> = {}): RuleDraft => ({
  key: "k",
  targetType: "Role",
  targetRoleId: "r1",
  targetUserId: null,
  allowPermissions: [],
  denyPermissions: [],
  ...extra,
});

const rule = (id: string, extra: Partial<PermissionOverride>): PermissionOverride => ({
  id,
  targetType: "Role",
  targetRoleId: "r1",
  targetUserId: null,
  allowPermissions: [],
  denyPermissions: [],
  ...extra,
});

describe("grouped editor pills", () => {
  it("three clicks from neither give allow, deny, allow", () => {
    const states: string[] = [];
    let draft = empty();
    for (let i = 0; i < 3; i += 1) {
      draft = cyclePill(draft, "Speak");
      states.push(pillState(draft, "Speak"));
    }
    expect(states).toEqual(["allow", "deny", "allow"]);
  });

  it("keeps lists in catalogue order", () => {
    const draft = cyclePill(cyclePill(empty(), "Stream"), "Administrator");
    expect(draft.allowPermissions).toEqual(["Administrator", "Stream"]);
  });

  it.each([
    ["Role", "r9", null],
    ["Member", null, "u9"],
    ["Everyone", null, null],
  ] as const)("switching to %s aims at the first option", (type, roleId, userId) => {
    expect(retarget(empty({ targetType: "Member", targetUserId: "old" }), type, "r9", "u9")).toMatchObject({
      targetType: type,
      targetRoleId: roleId,
      targetUserId: userId,
    });
  });
});

describe("channel-panel dialog rules", () => {
  it("a click in one set takes the permission out of the other", () => {
    let draft = toggleIn(empty(), "allow", "ViewChannel");
    expect(draft).toMatchObject({ allowPermissions: ["ViewChannel"], denyPermissions: [] });
    draft = toggleIn(draft, "deny", "ViewChannel");
    expect(draft).toMatchObject({ allowPermissions: [], denyPermissions: ["ViewChannel"] });
    draft = toggleIn(draft, "deny", "ViewChannel");
    expect(draft).toMatchObject({ allowPermissions: [], denyPermissions: [] });
  });

  it("puts the Everyone rule first and adds an empty one when missing", () => {
    const rows = dialogRows([rule("a", {}), rule("e", { targetType: "Everyone", targetRoleId: null, denyPermissions: ["Speak"] })]);
    expect(rows.map((r) => r.key)).toEqual(["e", "a"]);
    const fresh = dialogRows([rule("a", {})]);
    expect(fresh[0]).toMatchObject({ targetType: "Everyone", allowPermissions: [], denyPermissions: [] });
    expect(fresh).toHaveLength(2);
  });

  it("adds a rule for a target only once", () => {
    const rows = dialogRows([]);
    const once = addRuleFor(rows, { targetType: "Member", targetRoleId: null, targetUserId: "u1" });
    const twice = addRuleFor(once, { targetType: "Member", targetRoleId: null, targetUserId: "u1" });
    expect(once).toHaveLength(2);
    expect(twice).toHaveLength(2);
  });

  it("saves only rules that allow or deny something; all cleared sends an empty list", () => {
    const rows = dialogRows([rule("a", { allowPermissions: ["Speak"] })]);
    expect(dialogPayload(rows)).toEqual([
      { targetType: "Role", targetRoleId: "r1", targetUserId: null, allowPermissions: ["Speak"], denyPermissions: [] },
    ]);
    const cleared = rows.map((r) => (r.allowPermissions.includes("Speak") ? toggleIn(r, "allow", "Speak") : r));
    expect(dialogPayload(cleared)).toEqual([]);
  });
});

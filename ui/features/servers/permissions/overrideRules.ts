import type { OverrideTargetType, PermissionName, PermissionOverride } from "../../../lib/records";
import { CATALOGUE } from "../settings/permissionCatalogue";

/** A rule being edited; `key` tells cards apart before the service has given them ids. */
export interface RuleDraft {
  key: string;
  targetType: OverrideTargetType;
  targetRoleId: string | null;
  targetUserId: string | null;
  allowPermissions: PermissionName[];
  denyPermissions: PermissionName[];
}

export type PillState = "allow" | "deny" | "none";

let counter = 0;
export const newRuleKey = () => `draft-${++counter}`;

const listOf = (value: PermissionName[] | null | undefined) => (Array.isArray(value) ? value : []);
const inCatalogueOrder = (set: ReadonlySet<PermissionName>) => CATALOGUE.filter((p) => set.has(p));

export function draftOf(rule: PermissionOverride): RuleDraft {
  return {
    key: rule.id || newRuleKey(),
    targetType: rule.targetType,
    targetRoleId: rule.targetType === "Role" ? (rule.targetRoleId ?? null) : null,
    targetUserId: rule.targetType === "Member" ? (rule.targetUserId ?? null) : null,
    allowPermissions: listOf(rule.allowPermissions),
    denyPermissions: listOf(rule.denyPermissions),
  };
}

/** What the service receives: the rule without its id. */
export function ruleBody(draft: RuleDraft): Omit<PermissionOverride, "id"> {
  return {
    targetType: draft.targetType,
    targetRoleId: draft.targetType === "Role" ? draft.targetRoleId : null,
    targetUserId: draft.targetType === "Member" ? draft.targetUserId : null,
    allowPermissions: draft.allowPermissions,
    denyPermissions: draft.denyPermissions,
  };
}

export function pillState(draft: RuleDraft, permission: PermissionName): PillState {
  if (draft.allowPermissions.includes(permission)) return "allow";
  if (draft.denyPermissions.includes(permission)) return "deny";
  return "none";
}

/**
 * The grouped editor's pill: an allowed permission becomes denied, anything else becomes
 * allowed. A pill never goes back to neither; removing the rule clears it.
 */
export function cyclePill(draft: RuleDraft, permission: PermissionName): RuleDraft {
  const allow = new Set(draft.allowPermissions);
  const deny = new Set(draft.denyPermissions);
  if (allow.has(permission)) {
    allow.delete(permission);
    deny.add(permission);
  } else {
    deny.delete(permission);
    allow.add(permission);
  }
  return { ...draft, allowPermissions: inCatalogueOrder(allow), denyPermissions: inCatalogueOrder(deny) };
}

/**
 * The channel-panel dialog's two pill sets: a click in one set switches the permission there
 * and always takes it out of the other set.
 */
export function toggleIn(draft: RuleDraft, set: "allow" | "deny", permission: PermissionName): RuleDraft {
  const own = new Set(set === "allow" ? draft.allowPermissions : draft.denyPermissions);
  const other = new Set(set === "allow" ? draft.denyPermissions : draft.allowPermissions);
  if (own.has(permission)) own.delete(permission);
  else own.add(permission);
  other.delete(permission);
  const [allow, deny] = set === "allow" ? [own, other] : [other, own];
  return { ...draft, allowPermissions: inCatalogueOrder(allow), denyPermissions: inCatalogueOrder(deny) };
}

/** Switching a card's target type aims it at the first option of the new type. */
export function retarget(draft: RuleDraft, type: OverrideTargetType, firstRoleId: string | null, firstUserId: string | null): RuleDraft {
  return {
    ...draft,
    targetType: type,
    targetRoleId: type === "Role" ? firstRoleId : null,
    targetUserId: type === "Member" ? firstUserId : null,
  };
}

export const sameTarget = (a: Pick<RuleDraft, "targetType" | "targetRoleId" | "targetUserId">, b: typeof a) =>
  a.targetType === b.targetType &&
  (a.targetType !== "Role" || a.targetRoleId === b.targetRoleId) &&
  (a.targetType !== "Member" || a.targetUserId === b.targetUserId);

/** The channel-panel dialog's rows: the Everyone rule first (an empty one when the service has none). */
export function dialogRows(rules: readonly PermissionOverride[]): RuleDraft[] {
  const drafts = rules.map(draftOf);
  const everyone = drafts.find((d) => d.targetType === "Everyone") ?? {
    key: newRuleKey(),
    targetType: "Everyone" as const,
    targetRoleId: null,
    targetUserId: null,
    allowPermissions: [],
    denyPermissions: [],
  };
  return [everyone, ...drafts.filter((d) => d !== everyone)];
}

/** Adds an empty rule for a target unless one already exists. */
export function addRuleFor(rows: readonly RuleDraft[], target: Pick<RuleDraft, "targetType" | "targetRoleId" | "targetUserId">): RuleDraft[] {
  if (rows.some((row) => sameTarget(row, target))) return rows.slice();
  return [...rows, { key: newRuleKey(), ...target, allowPermissions: [], denyPermissions: [] }];
}

/** The channel-panel dialog saves only rules that allow or deny something. */
export function dialogPayload(rows: readonly RuleDraft[]): Omit<PermissionOverride, "id">[] {
  return rows.filter((r) => r.allowPermissions.length > 0 || r.denyPermissions.length > 0).map(ruleBody);
}

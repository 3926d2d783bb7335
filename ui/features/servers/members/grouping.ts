import { compareText } from "../../../lib/i18n";
import type { Role, ServerMember } from "../../../lib/records";

export interface MemberGroup {
  key: string;
  /** A role's name; the Online and Offline groups leave it to the view's texts. */
  title: string | null;
  kind: "role" | "online" | "offline";
  members: ServerMember[];
}

export const shownName = (member: ServerMember) => member.nickname?.trim() || member.displayName || member.username;

/** The member's roles without the default one, most senior first. */
function heldRoles(member: ServerMember, roles: readonly Role[]): Role[] {
  const held = new Set(member.roleIds);
  return roles.filter((r) => held.has(r.id) && !r.isSystemDefault).sort((a, b) => b.position - a.position || compareText(a.name, b.name));
}

/** The colour of the member's most senior role that has one. */
export function memberNameColour(member: ServerMember, roles: readonly Role[]): string | null {
  return heldRoles(member, roles).find((r) => r.colorHex)?.colorHex ?? null;
}

/**
 * The list's groups: one per separately shown role (by its most senior such holder), then Online,
 * then Offline; empty groups are left out.
 */
export function groupMembers(members: readonly ServerMember[], roles: readonly Role[]): MemberGroup[] {
  const byRole = new Map<string, { role: Role; members: ServerMember[] }>();
  const online: ServerMember[] = [];
  const offline: ServerMember[] = [];
  const topPosition = new Map<string, number>();
  for (const member of members) {
    const held = heldRoles(member, roles);
    topPosition.set(member.userId, held[0]?.position ?? -Infinity);
    if (member.status === "offline" || !["online", "idle", "dnd"].includes(member.status)) {
      offline.push(member);
      continue;
    }
    const separate = held.find((r) => r.displaySeparately);
    if (!separate) {
      online.push(member);
      continue;
    }
    const group = byRole.get(separate.id) ?? { role: separate, members: [] };
    group.members.push(member);
    byRole.set(separate.id, group);
  }
  const byName = (a: ServerMember, b: ServerMember) => compareText(shownName(a), shownName(b));
  const groups: MemberGroup[] = [...byRole.values()]
    .sort((a, b) => b.role.position - a.role.position || compareText(a.role.name, b.role.name))
    .map(({ role, members: list }) => ({ key: `role:${role.id}`, title: role.name, kind: "role", members: list.sort(byName) }));
  if (online.length > 0) groups.push({ key: "online", title: null, kind: "online", members: online.sort(byName) });
  if (offline.length > 0) {
    offline.sort((a, b) => (topPosition.get(b.userId) ?? 0) - (topPosition.get(a.userId) ?? 0) || byName(a, b));
    groups.push({ key: "offline", title: null, kind: "offline", members: offline });
  }
  return groups;
}

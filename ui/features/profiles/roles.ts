import { compareText } from "../../lib/i18n";
import type { Role } from "../../lib/records";

/** The member's own roles without the default one, most senior first, then by name. */
export function memberRoles(roles: readonly Role[], roleIds: readonly string[]): Role[] {
  const held = new Set(roleIds);
  return roles
    .filter((role) => held.has(role.id) && !role.isSystemDefault)
    .sort((a, b) => b.position - a.position || compareText(a.name, b.name));
}

/** The first colour among roles in their order, else the fallback. */
export function leadingColour(roles: readonly Role[], fallback: string): string {
  return roles.find((role) => role.colorHex)?.colorHex ?? fallback;
}

export const heroBackground = (colour: string) => `linear-gradient(145deg, ${colour}, var(--panel-strong))`;

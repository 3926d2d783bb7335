import { compareText, type Translate } from "../../../lib/i18n";
import type { Role, ServerMember } from "../../../lib/records";

export type ContentPiece =
  | { kind: "text"; text: string }
  | { kind: "user"; id: string; raw: string }
  | { kind: "role"; id: string; raw: string };

/**
 * A stored mention: `<@` + id + `>` for a user, `<@&` + id + `>` for a role. The id is
 * exactly 36 characters of hexadecimal digits and hyphens; anything else that merely
 * looks like a token is ordinary text.
 */
const TOKEN = /<@(&?)([0-9a-fA-F-]{36})>/g;

/** Splits stored content at every valid mention token; text pieces are never empty. */
export function splitMentionTokens(content: string): ContentPiece[] {
  const pieces: ContentPiece[] = [];
  let last = 0;
  for (const match of content.matchAll(TOKEN)) {
    const at = match.index;
    if (at > last) pieces.push({ kind: "text", text: content.slice(last, at) });
    const id = match[2] ?? "";
    pieces.push({ kind: match[1] === "&" ? "role" : "user", id, raw: match[0] });
    last = at + match[0].length;
  }
  if (last < content.length) pieces.push({ kind: "text", text: content.slice(last) });
  return pieces;
}

/** The stored form of one mention. */
export function mentionToken(type: "user" | "role", id: string): string {
  return type === "role" ? `<@&${id}>` : `<@${id}>`;
}

/** Nickname, else display name, or null when the user is not in the list. */
export function memberLabel(members: readonly ServerMember[], userId: string): string | null {
  const member = members.find((m) => m.userId === userId);
  if (!member) return null;
  return member.nickname || member.displayName;
}

/** The label a member goes by in this server: nickname, else display name. */
export function labelOf(member: ServerMember): string {
  return member.nickname || member.displayName;
}

/** Colour of the member's highest-positioned non-default role that has a colour (ties by name), else null. */
export function memberColour(member: ServerMember, roles: readonly Role[]): string | null {
  let best: Role | null = null;
  for (const role of roles) {
    if (role.isSystemDefault || !role.colorHex || !member.roleIds.includes(role.id)) continue;
    if (
      best === null ||
      role.position > best.position ||
      (role.position === best.position && compareText(role.name, best.name) < 0)
    ) {
      best = role;
    }
  }
  return best?.colorHex ?? null;
}

/** The "@" label a token shows, with the fallbacks for people and roles no longer known. */
export function mentionLabel(
  piece: { kind: "user" | "role"; id: string },
  members: readonly ServerMember[],
  roles: readonly Role[],
  t: Translate,
): string {
  if (piece.kind === "user") return memberLabel(members, piece.id) ?? t("mentions.labelFallback");
  return roles.find((r) => r.id === piece.id)?.name ?? t("mentions.roleFallback");
}

/** Stored content -> display text: tokens become "@" + label (fallbacks mentions.labelFallback / mentions.roleFallback). */
export function contentToDisplayText(content: string, members: readonly ServerMember[], roles: readonly Role[], t: Translate): string {
  let out = "";
  for (const piece of splitMentionTokens(content)) {
    out += piece.kind === "text" ? piece.text : `@${mentionLabel(piece, members, roles, t)}`;
  }
  return out;
}

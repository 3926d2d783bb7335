import { compareText, lowerCaseText } from "../../../lib/i18n";
import type { Role, ServerMember } from "../../../lib/records";
import { labelOf, memberColour } from "./tokens";

export const ROLE_LIMIT_EMPTY_QUERY = 8;
export const ROLE_LIMIT = 5;
export const USER_LIMIT = 8;
/** The dot of a role that has no colour of its own. */
export const DEFAULT_ROLE_COLOUR = "#5c6578";

export type MentionSuggestion =
  | { kind: "user"; id: string; label: string; colour: string | null; member: ServerMember }
  | { kind: "role"; id: string; label: string; colour: string; role: Role };

export interface SuggestionSection {
  kind: "users" | "roles";
  items: MentionSuggestion[];
}

export interface SuggestionInput {
  query: string;
  members: readonly ServerMember[];
  roles: readonly Role[];
  selfUserId: string | null;
}

function roleSuggestions(query: string, roles: readonly Role[]): MentionSuggestion[] {
  const wanted = lowerCaseText(query.trim());
  return roles
    .filter((r) => r.mentionable && !r.isSystemDefault && lowerCaseText(r.name).startsWith(wanted))
    .sort((a, b) => b.position - a.position || compareText(a.name, b.name))
    .slice(0, wanted === "" ? ROLE_LIMIT_EMPTY_QUERY : ROLE_LIMIT)
    .map((role) => ({ kind: "role", id: role.id, label: role.name, colour: role.colorHex || DEFAULT_ROLE_COLOUR, role }));
}

function userSuggestions(
  query: string,
  members: readonly ServerMember[],
  roles: readonly Role[],
  selfUserId: string | null,
): MentionSuggestion[] {
  const wanted = lowerCaseText(query.trim());
  if (wanted === "") return [];
  const matches = (text: string | null) => text != null && text !== "" && lowerCaseText(text).startsWith(wanted);
  return members
    .filter(
      (m) =>
        m.userId !== selfUserId &&
        m.mentionsEnabled &&
        (matches(m.nickname) || matches(m.displayName) || matches(m.username)),
    )
    .map((member) => ({ member, label: labelOf(member) }))
    .sort((a, b) => compareText(a.label, b.label))
    .slice(0, USER_LIMIT)
    .map(({ member, label }) => ({
      kind: "user",
      id: member.userId,
      label,
      colour: memberColour(member, roles),
      member,
    }));
}

/** The suggestion sections for a query: users (only for a non-empty query), then roles; empty sections left out. */
export function mentionSuggestions(input: SuggestionInput): SuggestionSection[] {
  const sections: SuggestionSection[] = [];
  const users = userSuggestions(input.query, input.members, input.roles, input.selfUserId);
  if (users.length > 0) sections.push({ kind: "users", items: users });
  const roles = roleSuggestions(input.query, input.roles);
  if (roles.length > 0) sections.push({ kind: "roles", items: roles });
  return sections;
}

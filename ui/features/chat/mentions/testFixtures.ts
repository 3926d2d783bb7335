import type { Role, ServerCommand } from "../../../lib/records";
import { translateIn } from "../../../lib/i18n";
export { channelMessage, member } from "../../../lib/stores/testFixtures";
import { role as serverRole } from "../../../lib/stores/serverFixtures";

// Record builders for the chat tests: only the members a case cares about differ.

/** A 36-character id (the shape of the service's UUID text) ending in the given digits. */
export function uuid(n: number): string {
  return `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
}

/** Chat's roles are mentionable unless a case says otherwise. */
export function role(id: string, position: number, extra: Partial<Role> = {}): Role {
  return serverRole(id, position, { mentionable: true, ...extra });
}

export function command(id: string, name: string, extra: Partial<ServerCommand> = {}): ServerCommand {
  return {
    id,
    name,
    description: `${name} command`,
    botDisplayName: "Bot",
    botAvatarUrl: null,
    options: [],
    ...extra,
  };
}

export const tEn = translateIn("en");

import { compareText } from "../../lib/i18n";
import type { ConversationSummary, DirectContact, Server, ServerMember } from "../../lib/records";
import type { IdMap } from "../../lib/stores/maps";

export interface SelectedPerson {
  userId: string;
  displayName: string;
  username: string;
  avatarUrl: string | null;
  /** As far as the record that named them knows; a friend's live presence wins over it. */
  status: unknown;
}

/**
 * The person the centre shows: the draft contact, else the other member of the selected direct
 * conversation. A group conversation shows no one.
 */
export function selectedPerson(
  contact: DirectContact | null,
  conversation: ConversationSummary | undefined,
  ownUserId: string | null,
): SelectedPerson | null {
  if (contact) {
    return {
      userId: contact.userId,
      displayName: contact.displayName ?? contact.username ?? "",
      username: contact.username ?? "",
      avatarUrl: contact.avatarUrl ?? null,
      status: "offline",
    };
  }
  if (!conversation || conversation.type !== "direct") return null;
  const other = conversation.members.find((m) => m.userId !== ownUserId);
  if (!other) return null;
  return { userId: other.userId, displayName: other.displayName, username: other.username, avatarUrl: other.avatarUrl, status: other.status };
}

/** The user's servers whose loaded member lists hold the person, each once, by name. */
export function sharedServers(servers: readonly Server[], members: IdMap<ServerMember[]>, userId: string): Server[] {
  const seen = new Set<string>();
  return servers
    .filter((server) => {
      if (seen.has(server.id)) return false;
      seen.add(server.id);
      return (members[server.id] ?? []).some((m) => m.userId === userId);
    })
    .sort((a, b) => compareText(a.name, b.name));
}

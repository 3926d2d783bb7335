import type { ConversationSummary, DirectContact } from "../../lib/records";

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

export { sharedServers } from "../../lib/records/sharedServers";

import { lowerCaseText, type Translate } from "../../lib/i18n";
import { conversationActivityTime, type ConversationSummary, type DirectContact } from "../../lib/records";

export const INVITE_PREFIX = "quorvel-invite:";
const PREVIEW_LENGTH = 56;

/** The invite code a message carries, or null for ordinary text (nothing after the prefix is ordinary). */
export function inviteCodeOf(content: string): string | null {
  const trimmed = content.trim();
  if (!trimmed.startsWith(INVITE_PREFIX)) return null;
  const code = trimmed.slice(INVITE_PREFIX.length).trim();
  return code === "" ? null : code;
}

/** Newest activity first. */
export function byActivity(list: readonly ConversationSummary[]): ConversationSummary[] {
  return list.slice().sort((a, b) => conversationActivityTime(b).localeCompare(conversationActivityTime(a)));
}

/** The other person of a direct conversation, else the first member. */
export function otherMember(summary: ConversationSummary, ownUserId: string | null) {
  return summary.members.find((m) => m.userId !== ownUserId) ?? summary.members[0] ?? null;
}

/** The trimmed name; else the other person (direct) or the first three members (group); else "". */
export function conversationTitle(summary: ConversationSummary, ownUserId: string | null): string {
  const name = summary.name?.trim();
  if (name) return name;
  if (summary.type === "direct") return otherMember(summary, ownUserId)?.displayName ?? "";
  return summary.members
    .slice(0, 3)
    .map((m) => m.displayName)
    .join(", ");
}

export function inboxTitle(summary: ConversationSummary, ownUserId: string | null, t: Translate): string {
  return (
    conversationTitle(summary, ownUserId) ||
    (summary.type === "direct" ? t("social.inbox.directFallback") : t("social.inbox.groupFallback"))
  );
}

export function viewTitle(summary: ConversationSummary | undefined, contact: DirectContact | null, ownUserId: string | null, t: Translate) {
  if (summary) {
    return (
      conversationTitle(summary, ownUserId) ||
      (summary.type === "direct"
        ? t("social.conversationCenter.directConversation")
        : t("social.conversationCenter.groupConversation"))
    );
  }
  return contact?.displayName || t("social.conversationCenter.newConversation");
}

/** Content with white space runs collapsed, cut to 55 characters and "…" past 56. */
export function previewText(content: string): string {
  const flat = content.replace(/\s+/g, " ").trim();
  const chars = Array.from(flat);
  if (chars.length <= PREVIEW_LENGTH) return flat;
  return `${chars
    .slice(0, PREVIEW_LENGTH - 1)
    .join("")
    .trimEnd()}…`;
}

export function lastMessageLine(summary: ConversationSummary, t: Translate): string {
  const last = summary.lastMessage;
  if (!last) return t("social.inbox.noMessages");
  return `${last.authorDisplayName}: ${previewText(last.content)}`;
}

export type InboxFilter = "all" | "direct" | "group";

export function matchesInbox(summary: ConversationSummary, filter: InboxFilter, search: string, title: string): boolean {
  if (filter !== "all" && summary.type !== filter) return false;
  const needle = lowerCaseText(search.trim());
  if (needle === "") return true;
  return lowerCaseText(`${title} ${summary.lastMessage?.content ?? ""}`).includes(needle);
}

export function avatarText(summary: ConversationSummary, title: string): string {
  if (summary.type === "group") return "GR";
  return Array.from(title)[0]?.toUpperCase() ?? "";
}

import type { ChannelMessage } from "../../../lib/records";
import { messageTime, parseTime } from "./messageTime";

/** What the unread mark of every row depends on, prepared once per draw of the timeline. */
export interface UnreadContext {
  selfId: string | null;
  /** When the signed-in user joined the server; NaN when unknown. */
  joinedAtMs: number;
  firstUnreadMessageId: string | null;
  /** NaN when the channel has no first-unread time. */
  firstUnreadAtMs: number;
}

export function unreadContext(input: {
  selfId: string | null;
  joinedAt: string | null | undefined;
  firstUnreadMessageId: string | null | undefined;
  firstUnreadAt: string | null | undefined;
}): UnreadContext {
  return {
    selfId: input.selfId,
    joinedAtMs: parseTime(input.joinedAt),
    firstUnreadMessageId: input.firstUnreadMessageId ?? null,
    firstUnreadAtMs: parseTime(input.firstUnreadAt),
  };
}

/**
 * A row carries the unread mark when someone else wrote it after the user joined the server
 * and it is the channel's first unread message or newer than the first unread time.
 */
export function isUnreadRecent(message: Pick<ChannelMessage, "id" | "authorId" | "createdAt">, context: UnreadContext): boolean {
  if (message.authorId === context.selfId) return false;
  const time = messageTime(message);
  if (Number.isNaN(time)) return false;
  if (!Number.isNaN(context.joinedAtMs) && !(time > context.joinedAtMs)) return false;
  if (context.firstUnreadMessageId !== null && message.id === context.firstUnreadMessageId) return true;
  return !Number.isNaN(context.firstUnreadAtMs) && time > context.firstUnreadAtMs;
}

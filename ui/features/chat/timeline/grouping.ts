import type { ChannelMessage } from "../../../lib/records";
import { messageTime } from "./messageTime";

/** Consecutive messages of one author stay in one group while each follows the last within this. */
export const GROUP_WINDOW_MS = 300_000;

type Groupable = Pick<ChannelMessage, "authorId" | "createdAt">;

/**
 * Whether a row opens a new group (avatar, name and time) rather than continuing the one
 * above. Exactly five minutes still continues. A time that does not parse opens a group, so
 * a row whose place in time is unknown is never drawn under someone's earlier header.
 */
export function startsGroup(previous: Groupable | undefined, message: Groupable): boolean {
  if (!previous) return true;
  if (previous.authorId !== message.authorId) return true;
  const gap = messageTime(message) - messageTime(previous);
  if (Number.isNaN(gap)) return true;
  return gap > GROUP_WINDOW_MS;
}

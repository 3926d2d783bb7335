import type { ChannelMessage } from "../../../lib/records";

// Grouping and the unread mark read every row's creation time on every draw of a channel
// that may hold thousands of rows; a message record never changes its time, so each record
// is parsed once.
const parsed = new WeakMap<object, number>();

/** The creation time in epoch milliseconds, NaN when it does not parse. */
export function messageTime(message: Pick<ChannelMessage, "createdAt">): number {
  let time = parsed.get(message);
  if (time === undefined) {
    time = parseTime(message.createdAt);
    parsed.set(message, time);
  }
  return time;
}

export function parseTime(value: string | null | undefined): number {
  if (typeof value !== "string" || value === "") return Number.NaN;
  return Date.parse(value);
}

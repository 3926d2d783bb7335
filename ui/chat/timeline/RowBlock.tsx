import { memo } from "react";
import type { Translate } from "../../core/i18n";
import type { ChannelMessage } from "../../core/records";
import { startsGroup } from "./grouping";
import { MessageRow } from "./MessageRow";
import { isUnreadRecent, type UnreadContext } from "./unreadMark";

/** What every row of the timeline draws with; one object per draw, so blocks compare it at once. */
export interface RowSettings {
  selfId: string | null;
  unread: UnreadContext;
  highlightedId: string | null;
  serverId: string | null;
  canManageMessages: boolean;
  canReact: boolean;
  t: Translate;
  onPinsChanged: () => void;
}

// Rows are drawn in blocks of a few dozen so that a new message costs the timeline a walk over
// the blocks, not over thousands of rows, both when drawing and when the page lays them out
// (each block is its own layout island). A block starts at every message whose id hashes to
// 0 modulo this spread: boundaries depend only on the ids, so they stay put when pages are
// added in front or messages arrive at the end, and the rows keep their blocks.
const BLOCK_SPREAD = 32;
const opensBlock = new Map<string, boolean>();

export function startsBlock(id: string): boolean {
  let known = opensBlock.get(id);
  if (known === undefined) {
    let hash = 0x811c9dc5;
    for (let i = 0; i < id.length; i++) {
      hash ^= id.charCodeAt(i);
      hash = Math.imul(hash, 0x01000193);
    }
    known = (hash >>> 0) % BLOCK_SPREAD === 0;
    if (opensBlock.size > 100_000) opensBlock.clear();
    opensBlock.set(id, known);
  }
  return known;
}

/** Splits the list into block slices; the first block starts at the first message. */
export function blockSlices(messages: readonly ChannelMessage[]): { start: number; end: number }[] {
  const out: { start: number; end: number }[] = [];
  let start = 0;
  for (let i = 1; i <= messages.length; i++) {
    if (i === messages.length || startsBlock(messages[i]!.id)) {
      out.push({ start, end: i });
      start = i;
    }
  }
  return out;
}

interface RowBlockProps {
  messages: readonly ChannelMessage[];
  /** The message just above the block, which decides whether its first row opens a group. */
  previous: ChannelMessage | undefined;
  settings: RowSettings;
}

function sameBlock(a: RowBlockProps, b: RowBlockProps): boolean {
  if (a.settings !== b.settings || a.previous !== b.previous || a.messages.length !== b.messages.length) return false;
  for (let i = 0; i < a.messages.length; i++) if (a.messages[i] !== b.messages[i]) return false;
  return true;
}

export const RowBlock = memo(function RowBlock({ messages, previous, settings }: RowBlockProps) {
  const { selfId, unread, highlightedId, serverId, canManageMessages, canReact, t, onPinsChanged } = settings;
  let above = previous;
  return (
    <div className="message-block">
      {messages.map((message) => {
        const row = (
          <MessageRow
            key={message.id}
            message={message}
            showHeader={startsGroup(above, message)}
            isOwn={message.authorId === selfId}
            isUnread={isUnreadRecent(message, unread)}
            isHighlighted={message.id === highlightedId}
            serverId={serverId}
            canManageMessages={canManageMessages}
            canReact={canReact}
            t={t}
            onPinsChanged={onPinsChanged}
          />
        );
        above = message;
        return row;
      })}
    </div>
  );
}, sameBlock);

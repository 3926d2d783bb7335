import { memo, useLayoutEffect, useRef } from "react";
import type { Translate } from "../../../lib/i18n";
import type { ChannelMessage } from "../../../lib/records";
import { startsGroup } from "./grouping";
import { MessageRow } from "./MessageRow";
import { messageTime } from "./messageTime";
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

interface RowBlockProps {
  messages: readonly ChannelMessage[];
  /** The message just above the block, which decides whether its first row opens a group. */
  previous: ChannelMessage | undefined;
  settings: RowSettings;
}

/** What a settings change is checked against, worked out once per block's row array. */
interface BlockFacts {
  ids: Set<string>;
  /** The newest creation time among the rows; -Infinity when none parses. */
  newest: number;
}

const blockFacts = new WeakMap<readonly ChannelMessage[], BlockFacts>();

function factsOf(messages: readonly ChannelMessage[]): BlockFacts {
  let facts = blockFacts.get(messages);
  if (!facts) {
    // A time that does not parse never compares greater, and such a row carries no mark.
    let newest = -Infinity;
    for (const message of messages) {
      const time = messageTime(message);
      if (time > newest) newest = time;
    }
    facts = { ids: new Set(messages.map((m) => m.id)), newest };
    blockFacts.set(messages, facts);
  }
  return facts;
}

/** No row of the block can tell the two unread contexts apart. */
function sameUnread(messages: readonly ChannelMessage[], a: UnreadContext, b: UnreadContext): boolean {
  if (a === b) return true;
  const facts = factsOf(messages);
  const sameOwner = a.selfId === b.selfId && Object.is(a.joinedAtMs, b.joinedAtMs);
  if (sameOwner) {
    const idsMatter =
      a.firstUnreadMessageId !== b.firstUnreadMessageId &&
      ((a.firstUnreadMessageId !== null && facts.ids.has(a.firstUnreadMessageId)) ||
        (b.firstUnreadMessageId !== null && facts.ids.has(b.firstUnreadMessageId)));
    // Only rows newer than the earlier of the two first-unread times can change their mark.
    const since = Math.min(
      Number.isNaN(a.firstUnreadAtMs) ? Infinity : a.firstUnreadAtMs,
      Number.isNaN(b.firstUnreadAtMs) ? Infinity : b.firstUnreadAtMs,
    );
    const timesMatter = !Object.is(a.firstUnreadAtMs, b.firstUnreadAtMs) && facts.newest > since;
    if (!idsMatter && !timesMatter) return true;
  }
  for (const message of messages) if (isUnreadRecent(message, a) !== isUnreadRecent(message, b)) return false;
  return true;
}

/**
 * Whether a settings change leaves every row of the block as it was. The highlight and the
 * unread marks change with each read report and jump, but touch a few rows: blocks without
 * such a row are not drawn again, which would walk thousands of rows per report.
 */
function sameRows(messages: readonly ChannelMessage[], a: RowSettings, b: RowSettings): boolean {
  if (a === b) return true;
  if (
    a.selfId !== b.selfId ||
    a.serverId !== b.serverId ||
    a.canManageMessages !== b.canManageMessages ||
    a.canReact !== b.canReact ||
    a.t !== b.t ||
    a.onPinsChanged !== b.onPinsChanged
  )
    return false;
  if (a.highlightedId !== b.highlightedId) {
    const { ids } = factsOf(messages);
    if ((a.highlightedId !== null && ids.has(a.highlightedId)) || (b.highlightedId !== null && ids.has(b.highlightedId))) return false;
  }
  return sameUnread(messages, a.unread, b.unread);
}

function sameBlock(a: RowBlockProps, b: RowBlockProps): boolean {
  if (a.previous !== b.previous) return false;
  if (a.messages !== b.messages) {
    if (a.messages.length !== b.messages.length) return false;
    for (let i = 0; i < a.messages.length; i++) if (a.messages[i] !== b.messages[i]) return false;
  }
  return sameRows(b.messages, a.settings, b.settings);
}

/**
 * A block is laid out in full once, when it first appears, and only then may the page skip it
 * while it is off screen, keeping the height it really had. Skipping from the start would
 * stand an estimate in for blocks that have never been drawn (a page added above the reader,
 * blocks rebuilt around a new boundary), and every wrong estimate would move the reader when
 * the block is finally drawn. While a block is drawn the page keeps remembering its height
 * (`auto`), so later changes carry over too.
 */
function useSkipWhenOffScreen() {
  const ref = useRef<HTMLDivElement | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    // The exact height, fractions included: a rounded one would nudge the reader by a pixel.
    // A block of rows is never 0 px tall once laid out; 0 means a view not laid out (hidden),
    // and such a block stays drawn in full rather than be skipped at a height it never had.
    const height = el.getBoundingClientRect().height;
    if (height <= 0) return;
    el.style.setProperty("contain-intrinsic-size", `auto ${height}px`);
    el.style.setProperty("content-visibility", "auto");
  }, []);
  return ref;
}

export const RowBlock = memo(function RowBlock({ messages, previous, settings }: RowBlockProps) {
  const { selfId, unread, highlightedId, serverId, canManageMessages, canReact, t, onPinsChanged } = settings;
  const ref = useSkipWhenOffScreen();
  let above = previous;
  return (
    <div className="message-block" ref={ref}>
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

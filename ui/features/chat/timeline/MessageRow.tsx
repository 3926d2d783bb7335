import { lazy, memo, Suspense, useState, type MouseEvent } from "react";
import { formatTime, type Translate } from "../../../lib/i18n";
import type { ChannelMessage } from "../../../lib/records";
import { useUserPopoutStore } from "../../../lib/stores/useUserPopoutStore";
import { anchorOf } from "./viewHelpers";
import { MessageBubble } from "./MessageBubble";

// The row actions come with the first hovered row, the edit box with the first edit.
const RowActions = lazy(() => import("./RowActions").then((m) => ({ default: m.RowActions })));
const MessageEditBox = lazy(() => import("../composer/MessageEditBox").then((m) => ({ default: m.MessageEditBox })));

export interface MessageRowProps {
  message: ChannelMessage;
  showHeader: boolean;
  isOwn: boolean;
  isUnread: boolean;
  isHighlighted: boolean;
  serverId: string | null;
  canManageMessages: boolean;
  canReact: boolean;
  /** Changes with the interface language, so times and labels redraw with it. */
  t: Translate;
  onPinsChanged?: (() => void) | undefined;
}

function rowClass(p: MessageRowProps): string {
  let name = "message-row";
  if (p.isOwn) name += " is-own";
  name += p.showHeader ? " has-header" : " is-continuation";
  if (p.isHighlighted) name += " is-highlighted";
  if (p.isUnread) name += " is-unread-recent";
  return name;
}

function initialOf(name: string): string {
  const first = Array.from(name.trim())[0];
  return first ? first.toUpperCase() : "?";
}

/**
 * One message. Rows take only their own record and a few flags, so a new message draws its
 * own row and leaves the thousands above it alone; hover state lives in the row for the same
 * reason.
 */
export const MessageRow = memo(function MessageRow(props: MessageRowProps) {
  const { message, showHeader, isOwn, serverId, t } = props;
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const [editing, setEditing] = useState(false);
  const time = formatTime(message.createdAt);

  const openAuthor = (event: MouseEvent<HTMLElement>) => {
    if (!serverId) return;
    useUserPopoutStore.getState().openPopout({
      userId: message.authorId,
      serverId,
      anchorRect: anchorOf(event.currentTarget),
      source: "message-author",
    });
  };

  return (
    <div
      className={rowClass(props)}
      data-message-id={message.id}
      role="article"
      aria-label={message.authorDisplayName}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onFocus={() => setFocused(true)}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocused(false);
      }}
    >
      <div className="message-side">
        {showHeader ? (
          <button type="button" className="message-avatar" aria-label={message.authorDisplayName} onClick={openAuthor}>
            {message.authorAvatarUrl ? <img src={message.authorAvatarUrl} alt="" draggable={false} /> : <span aria-hidden="true">{initialOf(message.authorDisplayName)}</span>}
          </button>
        ) : (
          <time className="message-side-time" dateTime={message.createdAt}>
            {time}
          </time>
        )}
      </div>
      <div className="message-main">
        {showHeader && (
          <div className="message-header">
            <button type="button" className="message-author" onClick={openAuthor}>
              {message.authorDisplayName}
            </button>
            <time className="message-time" dateTime={message.createdAt}>
              {time}
            </time>
          </div>
        )}
        {editing ? (
          <Suspense fallback={<MessageBubble message={message} serverId={serverId} t={t} />}>
            <MessageEditBox message={message} onClose={() => setEditing(false)} />
          </Suspense>
        ) : (
          <MessageBubble message={message} serverId={serverId} t={t} />
        )}
      </div>
      {(hovered || focused) && !editing && (
        <Suspense fallback={null}>
          <RowActions
            message={message}
            isOwn={isOwn}
            canManageMessages={props.canManageMessages}
            canReact={props.canReact}
            t={t}
            onEdit={() => setEditing(true)}
            onPinsChanged={props.onPinsChanged}
          />
        </Suspense>
      )}
    </div>
  );
});

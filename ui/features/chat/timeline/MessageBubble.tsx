import { useServerStore } from "../../../lib/stores/useServerStore";
import type { Translate } from "../../../lib/i18n";
import type { ChannelMessage, ReplyPreview as ReplyRecord } from "../../../lib/records";
import { contentToDisplayText } from "../mentions/tokens";
import { LazyMessageAttachments } from "../attachments/LazyMessageAttachments";
import { MessageContent } from "./MessageContent";

const REPLY_PREVIEW_LENGTH = 72;

/** The replied text as one short line: mentions as "@" labels, white space runs as one space. */
export function replyPreviewText(content: string, toDisplay: (content: string) => string): string {
  return toDisplay(content).replace(/\s+/g, " ").trim().slice(0, REPLY_PREVIEW_LENGTH);
}

function ReplyPreview({ reply, serverId, t }: { reply: ReplyRecord; serverId: string | null; t: Translate }) {
  // The selector yields the finished line, so member changes redraw only previews whose text changed.
  const text = useServerStore((s) =>
    reply.isDeleted
      ? t("chat.deletedMessage")
      : replyPreviewText(reply.content ?? "", (content) =>
          contentToDisplayText(content, serverId ? (s.members[serverId] ?? []) : [], serverId ? (s.roles[serverId] ?? []) : [], t),
        ),
  );
  return (
    <div className={reply.isDeleted ? "message-reply is-deleted" : "message-reply"}>
      <span className="message-reply-author">{reply.authorDisplayName}</span>
      <span className="message-reply-text">{text}</span>
    </div>
  );
}

export function MessageBubble({ message, serverId, t }: { message: ChannelMessage; serverId: string | null; t: Translate }) {
  const hasContent = message.content.trim() !== "";
  return (
    <div className="message-bubble">
      {message.pinnedAt !== null && <span className="message-pinned-badge">{t("chat.pinnedBadge")}</span>}
      {message.replyTo && <ReplyPreview reply={message.replyTo} serverId={serverId} t={t} />}
      {hasContent && (
        <p className="message-content">
          <span className="message-text">
            <MessageContent content={message.content} serverId={serverId} t={t} />
          </span>
          {message.editedAt !== null && (
            <>
              {" "}
              <span className="message-edited">{t("chat.edited")}</span>
            </>
          )}
        </p>
      )}
      {!hasContent && message.isDeleted && <p className="message-content is-deleted">{t("chat.deletedMessage")}</p>}
      {!message.isDeleted && message.attachments.length > 0 && <LazyMessageAttachments message={message} t={t} />}
      {!message.isDeleted && message.reactions.length > 0 && (
        <div className="message-reactions">
          {message.reactions.map((reaction) => (
            <span
              key={reaction.key}
              className={reaction.reactedByCurrentUser ? "message-reaction is-mine" : "message-reaction"}
              title={t("chat.reaction.count", { count: reaction.count })}
            >
              <span>{reaction.unicodeEmoji ?? reaction.customEmoji?.name ?? t("chat.reaction.emojiFallback")}</span>
              <span className="message-reaction-count">{reaction.count}</span>
            </span>
          ))}
        </div>
      )}
    </div>
  );
}

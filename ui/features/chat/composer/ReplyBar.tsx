import { useI18n } from "../../../lib/i18n";
import type { ChannelMessage, Role, ServerMember } from "../../../lib/records";
import { replyPreviewText } from "./replyPreview";

/** Shown above the text area while the draft answers a message. */
export function ReplyBar(props: {
  target: ChannelMessage;
  members: readonly ServerMember[];
  roles: readonly Role[];
  onClear: () => void;
}) {
  const { t } = useI18n();
  const { target } = props;
  return (
    <div className="composer-bar composer-reply">
      <span className="composer-bar-icon" aria-hidden="true">
        ↩
      </span>
      <span className="composer-bar-kicker">{t("chat.replying")}</span>
      <span className="composer-reply-author">{target.authorDisplayName}</span>
      <span className="composer-reply-preview">{replyPreviewText(target, props.members, props.roles, t)}</span>
      <button type="button" className="composer-bar-close" aria-label={t("chat.clearReply")} onClick={props.onClear}>
        ×
      </button>
    </div>
  );
}

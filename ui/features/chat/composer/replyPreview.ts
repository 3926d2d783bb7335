import type { Translate } from "../../../lib/i18n";
import type { ChannelMessage, Role, ServerMember } from "../../../lib/records";
import { contentToDisplayText } from "../mentions/tokens";

export const REPLY_PREVIEW_LENGTH = 80;

/**
 * The one-line preview of the message being replied to: its text with mentions as labels,
 * else the file it carries or how many; white space runs collapsed, cut to 80 characters.
 */
export function replyPreviewText(
  target: ChannelMessage,
  members: readonly ServerMember[],
  roles: readonly Role[],
  t: Translate,
): string {
  if (target.isDeleted) return t("chat.deletedMessage");
  let text = contentToDisplayText(target.content, members, roles, t).trim();
  if (text === "") {
    const files = target.attachments;
    if (files.length === 1) text = files[0]!.fileName;
    else if (files.length > 1) text = t("chat.replyAttachments", { count: files.length });
  }
  const collapsed = text.replace(/\s+/gu, " ").trim();
  return Array.from(collapsed).slice(0, REPLY_PREVIEW_LENGTH).join("");
}

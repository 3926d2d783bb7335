import { describeApiError } from "../../../lib/api/errors";
import { messageApi } from "../../../lib/api/messageApi";
import { reason } from "./viewHelpers";
import { translate } from "../../../lib/i18n";
import type { ChannelMessage } from "../../../lib/records";
import { useMessageStore } from "../../../lib/stores/useMessageStore";
import { toast } from "../../../lib/stores/useToastStore";

/** Asks first; a refused or failed delete leaves the message where it is. */
export async function deleteOwnMessage(message: ChannelMessage, confirm: (text: string) => boolean = (text) => window.confirm(text)): Promise<void> {
  if (!confirm(translate("chat.deleteConfirm"))) return;
  try {
    await messageApi.delete(message.channelId, message.id);
  } catch (error) {
    console.warn("[chat] deleting a message failed", message.id, reason(error));
    return;
  }
  useMessageStore.getState().deleteMessage(message.channelId, message.id);
}

/** Pins or unpins; a reply without a body still records the change with the current time. */
export async function togglePin(message: ChannelMessage): Promise<boolean> {
  const pinned = message.pinnedAt !== null;
  try {
    const answer = pinned
      ? await messageApi.unpin(message.channelId, message.id)
      : await messageApi.pin(message.channelId, message.id);
    const current = useMessageStore.getState().messages[message.channelId]?.find((m) => m.id === message.id) ?? message;
    useMessageStore.getState().updateMessage(answer ?? { ...current, pinnedAt: pinned ? null : new Date().toISOString() });
    toast.success(translate(pinned ? "chat.unpinned" : "chat.pinned"));
    return true;
  } catch (error) {
    toast.error(describeApiError(error, "chat.pinUpdateFailed"));
    return false;
  }
}

export function replyTo(message: ChannelMessage): void {
  useMessageStore.getState().setReplyTarget(message.channelId, message);
}

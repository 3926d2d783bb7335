import { describeApiError, messageApi } from "../../../lib/api";
import { translate } from "../../../lib/i18n";
import type { ChannelMessage, ServerCommand } from "../../../lib/records";
import { toast } from "../../../lib/stores/useToastStore";
import type { PendingAttachments } from "../attachments";
import { exactMatches, parseCommand, resolveCommand, startsWithSlash } from "./slashCommands";

export interface DraftToSend {
  channelId: string;
  /** The display text: mentions as "@" + label. */
  value: string;
  /** The stored text: mentions as tokens. */
  encodedValue: string;
  commands: readonly ServerCommand[];
  chosenCommandId: string | null;
  replyTarget: ChannelMessage | null;
  /** Files wait in the composer: a message may then go without text. */
  hasAttachments?: boolean;
}

export type SendPlan =
  | { kind: "nothing" }
  | { kind: "refused"; message: string }
  | { kind: "command"; commandId: string; rawInput: string; stored: string }
  | { kind: "message"; content: string; replyToMessageId: string | null; stored: string };

/**
 * What pressing send does with a draft: nothing for a blank one, a refusal toast for a command
 * that several bots register (and none chosen) or a command alongside a reply, else the command
 * invocation or the message. A "/" text that names no command goes out as a message.
 */
export function planSend(draft: DraftToSend): SendPlan {
  const plain = draft.value.trim();
  const stored = draft.encodedValue.trim();
  if (plain === "" && draft.hasAttachments !== true) return { kind: "nothing" };
  let command: ServerCommand | null = null;
  if (startsWithSlash(draft.value)) {
    const parsed = parseCommand(draft.value);
    command = resolveCommand(draft.commands, parsed, draft.chosenCommandId);
    if (command === null && exactMatches(draft.commands, parsed).length > 1) {
      return { kind: "refused", message: translate("chat.command.ambiguous") };
    }
    if (command !== null && (draft.replyTarget !== null || draft.hasAttachments === true)) {
      return { kind: "refused", message: translate("chat.command.attachmentsUnsupported") };
    }
  }
  if (command) return { kind: "command", commandId: command.id, rawInput: plain, stored };
  return { kind: "message", content: stored, replyToMessageId: draft.replyTarget?.id ?? null, stored };
}

/**
 * Runs a command or message plan against the service; a failure becomes the toast text. The
 * pending files are uploaded first, one after another, by code loaded only when there are any.
 */
export async function deliver(
  channelId: string,
  plan: Extract<SendPlan, { kind: "command" | "message" }>,
  attachments?: PendingAttachments,
): Promise<string | null> {
  let uploading = false;
  try {
    if (plan.kind === "command") {
      await messageApi.executeCommand(channelId, { commandId: plan.commandId, rawInput: plan.rawInput });
    } else {
      let files: { objectKey: string; fileName: string }[] = [];
      if (attachments && attachments.current().length > 0) {
        uploading = true;
        const { uploadPending } = await import("../attachments/uploadPending");
        files = await uploadPending(channelId, attachments.current(), attachments.patch);
        uploading = false;
      }
      // The new message is not added here: it arrives through the hub like everyone else's.
      await messageApi.send(channelId, { content: plan.content, replyToMessageId: plan.replyToMessageId, attachments: files });
    }
    return null;
  } catch (error) {
    // An upload failure already carries the text shown on its file.
    if (uploading && error instanceof Error && error.name === "UploadFailed") return error.message;
    return describeApiError(error, uploading ? "chat.uploadFailed" : "chat.sendFailed");
  }
}

export function showSendError(message: string): void {
  toast.error(message);
}

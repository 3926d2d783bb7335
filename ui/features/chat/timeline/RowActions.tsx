import { useState } from "react";
import type { Translate } from "../../../lib/i18n";
import type { ChannelMessage } from "../../../lib/records";
import { deleteOwnMessage, replyTo, togglePin } from "./messageActions";

export interface RowActionsProps {
  message: ChannelMessage;
  isOwn: boolean;
  canManageMessages: boolean;
  canReact: boolean;
  t: Translate;
  onEdit(): void;
  onPinsChanged?: (() => void) | undefined;
}

/** The actions over a hovered row, in their fixed order; each label is the button's name. */
export function RowActions({ message, isOwn, canManageMessages, canReact, t, onEdit, onPinsChanged }: RowActionsProps) {
  const [pinBusy, setPinBusy] = useState(false);
  const pinLabel = message.pinnedAt !== null ? t("chat.action.unpin") : t("chat.action.pin");

  const pin = async () => {
    setPinBusy(true);
    const changed = await togglePin(message);
    setPinBusy(false);
    if (changed) onPinsChanged?.();
  };

  return (
    <div className="message-actions">
      <ActionButton label={t("chat.action.reply")} glyph="↩" onClick={() => replyTo(message)} />
      {canManageMessages && <ActionButton label={pinLabel} glyph="⚲" onClick={() => void pin()} disabled={pinBusy} />}
      {/* The reaction picker and the report dialog open from here once they are part of the app. */}
      {canReact && !message.isDeleted && <ActionButton label={t("chat.action.react")} glyph="☺" />}
      {!isOwn && !message.isDeleted && <ActionButton label={t("chat.action.report")} glyph="⚑" />}
      {isOwn && <ActionButton label={t("chat.action.edit")} glyph="✎" onClick={onEdit} />}
      {isOwn && <ActionButton label={t("chat.action.delete")} glyph="🗑" onClick={() => void deleteOwnMessage(message)} danger />}
    </div>
  );
}

function ActionButton(props: { label: string; glyph: string; onClick?: () => void; disabled?: boolean; danger?: boolean }) {
  return (
    <button
      type="button"
      className={props.danger ? "message-action is-danger" : "message-action"}
      aria-label={props.label}
      title={props.label}
      onClick={props.onClick}
      disabled={props.disabled}
    >
      <span aria-hidden="true">{props.glyph}</span>
    </button>
  );
}

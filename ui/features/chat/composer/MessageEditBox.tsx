import { useEffect, useId, useRef, useState } from "react";
import { messageApi } from "../../../lib/api";
import { useI18n } from "../../../lib/i18n";
import type { ChannelMessage, Role, ServerMember } from "../../../lib/records";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useMessageStore } from "../../../lib/stores/useMessageStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { toast } from "../../../lib/stores/useToastStore";
import { MentionSuggestionList, mentionOptionId } from "../mentions/MentionSuggestionList";
import { useMentionEditor } from "../mentions/useMentionEditor";
import { useAutoGrow } from "./useAutoGrow";

const NO_MEMBERS: ServerMember[] = [];
const NO_ROLES: Role[] = [];
const MAX_TEXTAREA_HEIGHT = 320;

/**
 * Edits one of the user's own messages in place: Enter saves (an unchanged text just closes),
 * Escape cancels, and a failed save keeps the box open with the text as typed.
 */
export function MessageEditBox(props: { message: ChannelMessage; onClose: () => void }) {
  const { message, onClose } = props;
  const { t } = useI18n();
  const serverId = useServerStore((s) => s.activeServerId);
  const members = useServerStore((s) => (serverId ? s.members[serverId] : undefined)) ?? NO_MEMBERS;
  const roles = useServerStore((s) => (serverId ? s.roles[serverId] : undefined)) ?? NO_ROLES;
  const selfUserId = useAuthStore((s) => s.user?.id ?? null);
  const mention = useMentionEditor({ initialContent: message.content, members, roles, selfUserId });
  const { focusSoon } = mention;
  const { state, textareaRef } = mention;
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const listId = useId();

  useEffect(() => {
    focusSoon();
  }, [focusSoon]);

  useAutoGrow(textareaRef, state.value, MAX_TEXTAREA_HEIGHT);

  const cancel = () => {
    mention.reset(message.content);
    onClose();
  };

  const save = async () => {
    if (savingRef.current) return;
    const content = mention.editor.snapshot.encodedValue.trim();
    if (content === message.content) {
      onClose();
      return;
    }
    savingRef.current = true;
    setSaving(true);
    try {
      const updated = await messageApi.edit(message.channelId, message.id, content);
      useMessageStore.getState().updateMessage(updated);
      mention.reset(updated.content);
      onClose();
    } catch {
      toast.error(t("chat.editFailed"));
      savingRef.current = false;
      setSaving(false);
      mention.focusSoon();
    }
  };

  const listOpenId = state.isOpen ? `${listId}-mentions` : undefined;
  return (
    <div className={`message-edit-box${saving ? " is-saving" : ""}`}>
      <div className="message-edit-field">
        <MentionSuggestionList id={`${listId}-mentions`} state={state} onChoose={mention.applySuggestion} />
        <textarea
          ref={textareaRef}
          className="composer-input message-edit-input"
          rows={1}
          value={state.value}
          aria-label={t("chat.action.edit")}
          aria-autocomplete="list"
          aria-controls={listOpenId}
          aria-activedescendant={listOpenId ? mentionOptionId(listOpenId, state.activeIndex) : undefined}
          readOnly={saving}
          onChange={mention.onChange}
          onSelect={mention.onSelect}
          onKeyDown={(event) => mention.handleKeyDown(event, { submit: () => void save(), cancel })}
        />
      </div>
      <p className="message-edit-hint">{t("chat.editHint")}</p>
    </div>
  );
}

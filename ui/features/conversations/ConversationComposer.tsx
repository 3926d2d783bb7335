import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { isAxiosError } from "axios";
import { conversationApi, describeApiError } from "../../lib/api";
import { useI18n } from "../../lib/i18n";
import type { ConversationSummary, DirectContact } from "../../lib/records";
import { sendConversationTyping } from "../../lib/realtime";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { toast } from "../../lib/stores/useToastStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { createTypingGate } from "../../lib/ui/messages";
import { otherMember, viewTitle } from "./model";

interface ComposerProps {
  conversationId: string | null;
  summary: ConversationSummary | undefined;
  contact: DirectContact | null;
  ownId: string | null;
  onFriendsChanged: () => Promise<void>;
}

const statusOf = (error: unknown) => (isAxiosError(error) ? error.response?.status : undefined);

/** Creates the direct conversation of a draft contact and selects it; gives its id. */
async function createFromDraft(contact: DirectContact, onFriendsChanged: () => Promise<void>): Promise<string> {
  const summary = await conversationApi.createDirectConversation(contact.userId);
  useConversationStore.getState().upsertConversationSummary(summary);
  useWorkspaceStore.getState().setSelectedConversationId(summary.id);
  await onFriendsChanged().catch(() => undefined);
  return summary.id;
}

/** A one-row text area: plain text only, Enter sends, Shift+Enter breaks the line. */
export function ConversationComposer({ conversationId, summary, contact, ownId, onFriendsChanged }: ComposerProps) {
  const { t } = useI18n();
  const [text, setText] = useState("");
  const [sending, setSending] = useState(0);
  const typed = useRef(text);
  typed.current = text;
  const idRef = useRef(conversationId);
  idRef.current = conversationId;
  const [gate] = useState(() => createTypingGate(() => idRef.current && void sendConversationTyping(idRef.current)));
  useEffect(() => () => gate.dispose(), [gate]);

  const other = summary && summary.type === "direct" ? otherMember(summary, ownId) : null;
  const placeholder =
    summary?.type === "group"
      ? t("social.conversationCenter.composer.group", { title: viewTitle(summary, null, ownId, t) })
      : other && other.userId !== ownId
        ? t("social.conversationCenter.composer.direct", { username: other.username })
        : !summary && contact?.username
          ? t("social.conversationCenter.composer.new", { username: contact.username })
          : t("social.conversationCenter.composer.default");

  const send = async () => {
    const content = text.trim();
    if (content === "" || !ownId || sending > 0) return;
    setText("");
    setSending((n) => n + 1);
    try {
      let id = conversationId;
      if (!id && contact) id = await createFromDraft(contact, onFriendsChanged);
      if (!id) return;
      const message = await conversationApi.sendMessage(id, { content });
      useConversationStore.getState().appendMessage(message);
    } catch (error) {
      if (statusOf(error) === 403) void onFriendsChanged().catch(() => undefined);
      // The text comes back unless something new was typed meanwhile.
      if (typed.current === "") setText(content);
      toast.error(describeApiError(error, "chat.sendFailed"));
    } finally {
      setSending((n) => n - 1);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      void send();
    }
  };

  const busy = sending > 0;
  return (
    <form
      className="conversation-composer"
      onSubmit={(event) => {
        event.preventDefault();
        void send();
      }}
    >
      <button type="button" className="composer-icon-button" aria-label={t("social.friendsCenter.attachOptionsAria")} disabled>
        +
      </button>
      <textarea
        rows={1}
        value={text}
        placeholder={placeholder}
        aria-label={placeholder}
        disabled={busy}
        onChange={(event) => {
          setText(event.target.value);
          if (conversationId) gate.onDraftChange(event.target.value);
        }}
        onKeyDown={onKeyDown}
      />
      <button type="button" className="composer-icon-button" aria-label={t("chat.addGif")} disabled>
        GIF
      </button>
      <button type="button" className="composer-icon-button" aria-label={t("chat.emoji")} disabled>
        ☺
      </button>
      <button type="submit" className="button is-primary is-small" disabled={busy || text.trim() === ""} aria-label={busy ? t("chat.sending") : t("chat.send")}>
        ➤
      </button>
    </form>
  );
}

import { useCallback, useEffect, useId, useRef, useState } from "react";
import type { ChangeEvent, ClipboardEvent, KeyboardEvent } from "react";
import { formatNumber, useI18n } from "../../../lib/i18n";
import type { Channel, Role, ServerCommand, ServerMember } from "../../../lib/records";
import { sendTyping } from "../../../lib/realtime";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useMessageStore } from "../../../lib/stores/useMessageStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { MentionSuggestionList, mentionOptionId } from "../mentions/MentionSuggestionList";
import { useMentionEditor } from "../mentions/useMentionEditor";
import { useAutoGrow } from "./useAutoGrow";
import { messageLength } from "./messageLength";
import { deliver, planSend, showSendError } from "./sendDraft";
import { CommandBar, ReplyBar, SlashSuggestionList } from "./LazyComposerViews";
import { slashOptionId } from "./slashOptionId";
import {
  applySlashCommand,
  choiceStillFits,
  findSlashTrigger,
  parseCommand,
  resolveCommand,
  slashSuggestions,
} from "./slashCommands";
import { createTypingGate } from "../../../lib/ui/messages";
import { LazyPendingAttachmentList, usePendingAttachments, type PendingAttachments } from "../attachments";

const NO_MEMBERS: ServerMember[] = [];
const NO_ROLES: Role[] = [];
const NO_COMMANDS: ServerCommand[] = [];
/** The text area grows with its text up to this height, then scrolls. */
const MAX_TEXTAREA_HEIGHT = 220;

export interface ChannelComposerProps {
  channel: Channel;
  /** The pending files, owned by the chat panel (files dropped on it land here). */
  attachments?: PendingAttachments;
}

/** The composer below the timeline; a new channel starts a new draft. */
export function ChannelComposer(props: ChannelComposerProps) {
  return <ComposerForChannel key={props.channel.id} {...props} />;
}

function ComposerForChannel({ channel, attachments: given }: ChannelComposerProps) {
  const { t } = useI18n();
  const own = usePendingAttachments();
  const attachments = given ?? own;
  const fileInputRef = useRef<HTMLInputElement>(null);
  const channelId = channel.id;
  const members = useServerStore((s) => s.members[channel.serverId]) ?? NO_MEMBERS;
  const roles = useServerStore((s) => s.roles[channel.serverId]) ?? NO_ROLES;
  const commands = useServerStore((s) => s.commands[channel.serverId]) ?? NO_COMMANDS;
  const selfUserId = useAuthStore((s) => s.user?.id ?? null);
  const replyTarget = useMessageStore((s) => s.replyTargets[channelId] ?? null);

  const mention = useMentionEditor({ initialContent: "", members, roles, selfUserId });
  const { editor, focusSoon, reset, setDraft } = mention;
  const { state, textareaRef } = mention;
  const [chosenCommandId, setChosenCommandId] = useState<string | null>(null);
  const [slashIndex, setSlashIndex] = useState(0);
  const [sending, setSending] = useState(0);
  const sendingRef = useRef(0);
  const [focusRequest, setFocusRequest] = useState(0);
  const listId = useId();

  const [typingGate] = useState(() => createTypingGate(() => void sendTyping(channelId)));
  useEffect(() => () => typingGate.dispose(), [typingGate]);

  // The reply target belongs to the channel on show: leaving it (or the composer going away) drops it.
  useEffect(() => () => useMessageStore.getState().clearReplyTarget(channelId), [channelId]);

  useEffect(() => {
    if (focusRequest > 0) focusSoon();
  }, [focusRequest, focusSoon]);

  // The remembered choice goes as soon as the draft no longer names that command.
  useEffect(() => {
    if (!choiceStillFits(commands, state.value, chosenCommandId)) setChosenCommandId(null);
  }, [commands, state.value, chosenCommandId]);

  useAutoGrow(textareaRef, state.value, MAX_TEXTAREA_HEIGHT);

  const slashTrigger = state.caret < 0 ? null : findSlashTrigger(state.value, state.caret);
  const slashItems = slashTrigger ? slashSuggestions(commands, slashTrigger.query) : NO_COMMANDS;
  const activeSlash = Math.min(slashIndex, Math.max(0, slashItems.length - 1));
  const resolved = resolveCommand(commands, parseCommand(state.value), chosenCommandId);
  const isSending = sending > 0;
  const length = messageLength(state.encodedValue);
  const canSend = !isSending && (state.value.trim() !== "" || attachments.hasAttachments) && !length.over;

  const chooseCommand = useCallback(
    (command: ServerCommand) => {
      const snapshot = editor.snapshot;
      const trigger = findSlashTrigger(snapshot.value, snapshot.caret);
      if (!trigger) return;
      const next = applySlashCommand(snapshot.value, trigger, command);
      setDraft(next.value, next.caret);
      setChosenCommandId(command.id);
      setSlashIndex(0);
    },
    [editor, setDraft],
  );

  const send = useCallback(async () => {
    if (sendingRef.current > 0) return;
    const snapshot = editor.snapshot;
    const plan = planSend({
      channelId,
      value: snapshot.value,
      encodedValue: snapshot.encodedValue,
      commands,
      chosenCommandId,
      replyTarget: useMessageStore.getState().replyTargets[channelId] ?? null,
      hasAttachments: attachments.current().length > 0,
    });
    // Over the bound the send button is off and the counter shows by how much; Enter does nothing.
    if (plan.kind === "nothing" || messageLength(snapshot.encodedValue).over) return;
    if (plan.kind === "refused") {
      showSendError(plan.message);
      return;
    }
    sendingRef.current += 1;
    setSending(sendingRef.current);
    const failure = await deliver(channelId, plan, attachments);
    if (failure === null) {
      reset("");
      attachments.clear();
      setChosenCommandId(null);
      useMessageStore.getState().clearReplyTarget(channelId);
    } else {
      // Decoded again, so the mentions in the restored draft are still mentions.
      reset(plan.stored);
      showSendError(failure);
    }
    sendingRef.current = Math.max(0, sendingRef.current - 1);
    setSending(sendingRef.current);
    setFocusRequest((n) => n + 1);
  }, [channelId, commands, chosenCommandId, editor, reset, attachments]);

  const onFilesChosen = (event: ChangeEvent<HTMLInputElement>) => {
    attachments.add(Array.from(event.currentTarget.files ?? []));
    // Cleared, so that choosing the same file again is a change too.
    event.currentTarget.value = "";
  };

  // Pictures pasted into the text area become attachments; pasted text stays text.
  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = Array.from(event.clipboardData.files).filter((file) => file.type.startsWith("image/"));
    if (files.length === 0) return;
    event.preventDefault();
    attachments.add(files);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (slashItems.length > 0 && !event.nativeEvent.isComposing) {
      switch (event.key) {
        case "ArrowDown":
        case "ArrowUp": {
          event.preventDefault();
          const step = event.key === "ArrowDown" ? 1 : -1;
          setSlashIndex((activeSlash + step + slashItems.length) % slashItems.length);
          return;
        }
        case "Enter":
        case "Tab": {
          event.preventDefault();
          const command = slashItems[activeSlash];
          if (command) chooseCommand(command);
          return;
        }
        case "Escape":
          // Closes the list until the caret moves, as for mentions.
          event.preventDefault();
          mention.editor.dismiss();
          return;
      }
    }
    mention.handleKeyDown(event, { submit: () => void send() });
  };

  const onChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    mention.onChange(event);
    setSlashIndex(0);
    typingGate.onDraftChange(event.currentTarget.value);
  };

  const mentionListId = `${listId}-mentions`;
  const slashListId = `${listId}-commands`;
  const counterId = `${listId}-counter`;
  const slashOpen = slashItems.length > 0;
  const activeDescendant = slashOpen
    ? slashOptionId(slashListId, activeSlash)
    : state.isOpen
      ? mentionOptionId(mentionListId, state.activeIndex)
      : undefined;

  return (
    <div className={`channel-composer${isSending ? " is-sending" : ""}`}>
      {replyTarget ? (
        <ReplyBar
          target={replyTarget}
          members={members}
          roles={roles}
          onClear={() => useMessageStore.getState().clearReplyTarget(channelId)}
        />
      ) : null}
      {resolved ? <CommandBar command={resolved} /> : null}
      <LazyPendingAttachmentList items={attachments.items} sending={isSending} onRemove={attachments.remove} onRetry={() => void send()} />
      <div className="composer-box">
        {slashOpen ? (
          <SlashSuggestionList id={slashListId} items={slashItems} activeIndex={activeSlash} onChoose={chooseCommand} />
        ) : (
          <MentionSuggestionList id={mentionListId} state={state} onChoose={mention.applySuggestion} />
        )}
        <input ref={fileInputRef} type="file" multiple hidden tabIndex={-1} data-testid="composer-file-input" onChange={onFilesChosen} />
        <button
          type="button"
          className="composer-icon-button composer-attach"
          aria-label={t("chat.attachFile")}
          title={t("chat.attachFile")}
          disabled={isSending || !attachments.canAddMoreAttachments}
          onClick={() => fileInputRef.current?.click()}
        >
          <PlusIcon />
        </button>
        <textarea
          ref={textareaRef}
          className="composer-input"
          rows={1}
          value={state.value}
          placeholder={t("chat.placeholder", { channel: channel.name })}
          aria-label={t("chat.placeholder", { channel: channel.name })}
          aria-autocomplete="list"
          aria-controls={slashOpen ? slashListId : state.isOpen ? mentionListId : undefined}
          aria-activedescendant={activeDescendant}
          aria-describedby={length.near ? counterId : undefined}
          disabled={isSending}
          onChange={onChange}
          onSelect={mention.onSelect}
          onKeyDown={onKeyDown}
          onPaste={onPaste}
        />
        {length.near && (
          <span id={counterId} className={length.over ? "composer-counter is-over" : "composer-counter"}>
            {formatNumber(length.remaining)}
          </span>
        )}
        <div className="composer-tools">
          <button type="button" className="composer-icon-button composer-gif" aria-label={t("chat.addGif")} title={t("chat.addGif")} disabled={isSending}>
            GIF
          </button>
          <button type="button" className="composer-icon-button composer-emoji" aria-label={t("chat.emoji")} title={t("chat.emoji")} disabled={isSending}>
            ☺
          </button>
          <button
            type="button"
            className="composer-send"
            aria-label={isSending ? t("chat.sending") : t("chat.send")}
            title={isSending ? t("chat.sending") : t("chat.send")}
            disabled={!canSend}
            onClick={() => void send()}
          >
            {isSending ? <span className="composer-spinner" aria-hidden="true" /> : <SendIcon />}
          </button>
        </div>
      </div>
    </div>
  );
}

function PlusIcon() {
  return (
    <svg viewBox="0 0 20 20" width="18" height="18" aria-hidden="true">
      <path d="M10 4v12M4 10h12" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" fill="none" />
    </svg>
  );
}

function SendIcon() {
  return (
    <svg viewBox="0 0 20 20" width="18" height="18" aria-hidden="true">
      <path d="M3.5 10 16 4l-4.5 12-2.2-4.8z" fill="currentColor" />
    </svg>
  );
}

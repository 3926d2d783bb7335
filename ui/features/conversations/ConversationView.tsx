import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { conversationApi, describeApiError, notificationApi } from "../../lib/api";
import { useI18n, type Translate } from "../../lib/i18n";
import type { ConversationMessage, ConversationSummary, DirectContact, VoiceParticipant } from "../../lib/records";
import { joinConversation, leaveConversation } from "../../lib/realtime";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { useNotificationStore } from "../../lib/stores/useNotificationStore";
import { toast } from "../../lib/stores/useToastStore";
import { useVoiceStore } from "../../lib/stores/useVoiceStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { LinkedText, TypingLine } from "../../lib/ui/messages";
import { PersonAvatar } from "../../lib/ui/PersonAvatar";
import { ConversationComposer } from "./ConversationComposer";
import { SharedServerLine, shortTime } from "./ConversationInbox";
import { GroupPickerDialog, RenameGroupDialog } from "./GroupDialogs";
import { InviteCard } from "./InviteCard";
import { inviteCodeOf, otherMember, viewTitle } from "./model";
import "./conversations.css";

/** What the conversation view needs from voice, given by the app. */
export interface ConversationCalls {
  join(conversationId: string): Promise<void>;
  leave(conversationId: string): Promise<void>;
  ping(conversationId: string): Promise<void>;
  refresh(conversationId: string): Promise<void>;
}

export interface ConversationViewProps {
  calls: ConversationCalls;
  /** The invite join flow (join, add the server, open it). */
  onOpenInvite: (code: string) => Promise<void>;
  /** Reloads the friends overview (block states may have changed). */
  onFriendsChanged: () => Promise<void>;
}

const NO_MESSAGES: ConversationMessage[] = [];
const NO_PARTICIPANTS: VoiceParticipant[] = [];
const OLDER_PAGE_EDGE_PX = 100;

/** Loads the newest page when the conversation changes, and joins its hub group while shown. */
function useConversationHistory(conversationId: string | null, t: Translate) {
  useEffect(() => {
    useConversationStore.getState().setActiveConversation(conversationId);
    if (!conversationId) return;
    let current = true;
    void joinConversation(conversationId);
    const store = useConversationStore.getState();
    store.setLoading(conversationId, true);
    useNotificationStore.getState().markConversationNotificationsAsRead(conversationId);
    notificationApi.markConversationAsRead(conversationId).catch(() => undefined);
    Promise.all([conversationApi.getConversation(conversationId), conversationApi.getMessages(conversationId)])
      .then(([summary, page]) => {
        if (!current) return;
        const s = useConversationStore.getState();
        s.upsertConversationSummary(summary);
        s.setMessages(conversationId, Array.isArray(page.messages) ? page.messages : [], page.hasMore === true, page.oldestId ?? null);
      })
      .catch(() => {
        if (current) toast.error(t("social.conversationCenter.historyLoadFailed"));
      })
      .finally(() => useConversationStore.getState().setLoading(conversationId, false));
    return () => {
      current = false;
      void leaveConversation(conversationId);
    };
    // The toast text is read when it shows; a language change does not reload the history.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [conversationId]);
}

export function ConversationView({ calls, onOpenInvite, onFriendsChanged }: ConversationViewProps) {
  const { t } = useI18n();
  const ownId = useAuthStore((s) => s.user?.id ?? null);
  const selectedId = useWorkspaceStore((s) => s.selectedConversationId);
  const contact = useWorkspaceStore((s) => s.selectedDirectContact);
  const conversationId = selectedId ?? contact?.directConversationId ?? null;
  const summary = useConversationStore((s) => (conversationId ? s.summaries[conversationId] : undefined));
  useConversationHistory(conversationId, t);

  useEffect(() => {
    if (conversationId) void calls.refresh(conversationId);
  }, [conversationId, calls]);

  if (!conversationId && !contact) {
    return (
      <div className="conversation-view is-empty">
        <header className="conversation-header">
          <div>
            <p className="kicker">{t("social.conversationCenter.kicker")}</p>
            <h2>{t("social.conversationCenter.title")}</h2>
            <p className="muted">{t("social.conversationCenter.subtitle")}</p>
          </div>
        </header>
        <div className="conversation-empty-card">
          <p className="kicker">{t("social.conversationCenter.emptyKicker")}</p>
          <h3>{t("social.conversationCenter.emptyTitle")}</h3>
          <p className="muted">{t("social.conversationCenter.emptyBody")}</p>
        </div>
      </div>
    );
  }
  return (
    <div className="conversation-view">
      <ConversationHeader
        conversationId={conversationId}
        summary={summary}
        contact={summary ? null : contact}
        ownId={ownId}
        calls={calls}
        t={t}
      />
      <ConversationHistory
        conversationId={conversationId}
        summary={summary}
        contact={summary ? null : contact}
        ownId={ownId}
        onOpenInvite={onOpenInvite}
        t={t}
      />
      {conversationId && <TypingLine scopeId={conversationId} />}
      <ConversationComposer
        conversationId={conversationId}
        summary={summary}
        contact={contact}
        ownId={ownId}
        onFriendsChanged={onFriendsChanged}
      />
    </div>
  );
}

interface HeaderProps {
  conversationId: string | null;
  summary: ConversationSummary | undefined;
  contact: DirectContact | null;
  ownId: string | null;
  calls: ConversationCalls;
  t: Translate;
}

function useCallParticipants(conversationId: string | null): VoiceParticipant[] {
  return useVoiceStore((s) => {
    if (!conversationId) return NO_PARTICIPANTS;
    if (s.activeScope === "conversation" && s.activeConversationId === conversationId) return s.participants;
    return s.conversationParticipants[conversationId] ?? NO_PARTICIPANTS;
  });
}

function ConversationHeader({ conversationId, summary, contact, ownId, calls, t }: HeaderProps) {
  const title = viewTitle(summary, contact, ownId, t);
  const isGroup = summary?.type === "group";
  const other = summary && !isGroup ? otherMember(summary, ownId) : null;
  const participants = useCallParticipants(conversationId);
  const inThisCall = useVoiceStore((s) => s.activeScope === "conversation" && s.activeConversationId === conversationId);
  const connecting = useVoiceStore((s) => s.connecting);
  const friends = useFriendsStore((s) => s.friends);
  const [dialog, setDialog] = useState<"add" | "rename" | null>(null);
  const [busy, setBusy] = useState(false);

  const subtitle = isGroup
    ? t("social.conversationCenter.groupSubtitle", { count: summary.members.length })
    : other && other.userId !== ownId
      ? t("social.conversationCenter.directSubtitle", { username: other.username })
      : contact?.username
        ? t("social.conversationCenter.newSubtitle", { username: contact.username })
        : t("social.conversationCenter.defaultSubtitle");
  const isOwner = isGroup && summary.members.some((m) => m.userId === ownId && m.isOwner);
  const candidates = summary ? friends.filter((f) => !summary.members.some((m) => m.userId === f.userId)) : [];
  const canAdd = !!summary && (!isGroup || isOwner) && candidates.length > 0;

  const joinOrLeave = async () => {
    if (!conversationId) return;
    if (inThisCall) {
      try {
        await calls.leave(conversationId);
      } catch {
        toast.error(t("social.conversationCenter.voiceLeaveFailed"));
      }
      return;
    }
    try {
      await calls.join(conversationId);
      await calls.refresh(conversationId);
    } catch (error) {
      toast.error(describeApiError(error, "social.voiceJoinFailed"));
    }
  };

  const ring = async () => {
    if (!conversationId || busy) return;
    setBusy(true);
    try {
      if (!inThisCall) await calls.join(conversationId);
      await calls.ping(conversationId);
      await calls.refresh(conversationId);
      toast.success(isGroup ? t("social.conversationCenter.groupCallSent") : t("social.conversationCenter.directCallSent"));
    } catch (error) {
      toast.error(describeApiError(error, "social.callNotificationFailed"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <header className="conversation-header">
        <span className="conversation-avatar">
          {isGroup ? (
            <span className="inbox-avatar">GR</span>
          ) : (
            <PersonAvatar name={title} avatarUrl={contact?.avatarUrl ?? other?.avatarUrl ?? null} size={40} />
          )}
        </span>
        <div className="conversation-heading">
          <p className="kicker">
            {isGroup ? t("social.conversationCenter.groupConversation") : t("social.conversationCenter.directMessage")}
          </p>
          <h2>{title}</h2>
          <p className="muted">{subtitle}</p>
        </div>
        <div className="conversation-actions">
          {summary && (
            <span className="chip">
              {isGroup ? t("social.conversationCenter.groupTypeChip") : t("social.conversationCenter.directTypeChip")}
            </span>
          )}
          {participants.length > 0 && <span className="chip is-live">{t("social.inbox.inVoiceCount", { count: participants.length })}</span>}
          {summary?.lastMessageAt && (
            <span className="chip">{t("social.friendsCenter.lastMessageAt", { value: shortTime(summary.lastMessageAt) })}</span>
          )}
          {conversationId && (
            <>
              <button type="button" className="button is-small is-primary" disabled={connecting || busy} onClick={() => void ring()}>
                {connecting || busy ? t("connection.connecting") : isGroup ? t("social.actions.startGroupCall") : t("social.actions.call")}
              </button>
              <button type="button" className="button is-small" disabled={!inThisCall && connecting} onClick={() => void joinOrLeave()}>
                {inThisCall ? t("social.actions.leave") : connecting ? t("connection.connecting") : t("social.actions.join")}
              </button>
            </>
          )}
          {canAdd && (
            <button type="button" className="button is-small" onClick={() => setDialog("add")}>
              {t("social.actions.addPeople")}
            </button>
          )}
          {isOwner && (
            <button type="button" className="button is-small" onClick={() => setDialog("rename")}>
              {t("social.actions.renameGroup")}
            </button>
          )}
        </div>
      </header>
      <section className="conversation-summary">
        <p>
          {summary
            ? isGroup
              ? t("social.conversationCenter.summary.group")
              : t("social.conversationCenter.summary.direct")
            : t("social.conversationCenter.summary.new")}
        </p>
        <p className="muted">
          <strong>{t("social.conversationCenter.safeChatLabel")}</strong> {t("social.conversationCenter.safeChatBody")}
        </p>
        {!summary && contact && (
          <ul className="conversation-pills">
            <li className="chip">
              <SharedServerLine userId={contact.userId} />
            </li>
          </ul>
        )}
        {summary && (
          <ul className="conversation-pills">
            {summary.members.map((m) => (
              <li key={m.userId} className="chip">
                {m.displayName}
                {m.isOwner && isGroup ? t("social.conversationCenter.ownerSuffix") : ""}
              </li>
            ))}
          </ul>
        )}
        {conversationId && (
          <ul className="conversation-pills is-voice">
            {participants.length === 0 ? (
              <li className="muted">{t("social.conversationCenter.noActiveVoice")}</li>
            ) : (
              participants.map((p) => (
                <li key={p.userId} className="chip is-live">
                  {p.displayName}
                  {p.isMuted ? t("social.conversationCenter.mutedSuffix") : ""}
                </li>
              ))
            )}
          </ul>
        )}
      </section>
      {dialog === "add" && summary && (
        <GroupPickerDialog mode={summary.type === "direct" ? "directToGroup" : "addToGroup"} conversation={summary} candidates={candidates} onClose={() => setDialog(null)} />
      )}
      {dialog === "rename" && summary && <RenameGroupDialog conversation={summary} onClose={() => setDialog(null)} />}
    </>
  );
}

interface HistoryProps {
  conversationId: string | null;
  summary: ConversationSummary | undefined;
  contact: DirectContact | null;
  ownId: string | null;
  onOpenInvite: (code: string) => Promise<void>;
  t: Translate;
}

function ConversationHistory({ conversationId, summary, contact, ownId, onOpenInvite, t }: HistoryProps) {
  const messages = useConversationStore((s) => (conversationId ? (s.messages[conversationId] ?? NO_MESSAGES) : NO_MESSAGES));
  const loading = useConversationStore((s) => (conversationId ? s.loading[conversationId] === true : false));
  const hasMore = useConversationStore((s) => (conversationId ? s.hasMore[conversationId] === true : false));
  const oldestId = useConversationStore((s) => (conversationId ? (s.oldestId[conversationId] ?? null) : null));
  const scroller = useRef<HTMLDivElement>(null);
  const savedHeight = useRef<number | null>(null);

  const loadOlder = useCallback(async () => {
    if (!conversationId || loading || !hasMore || !oldestId) return;
    const store = useConversationStore.getState();
    savedHeight.current = scroller.current?.scrollHeight ?? null;
    store.setLoading(conversationId, true);
    try {
      const page = await conversationApi.getMessages(conversationId, oldestId);
      useConversationStore
        .getState()
        .prependMessages(conversationId, Array.isArray(page.messages) ? page.messages : [], page.hasMore === true, page.oldestId ?? null);
    } catch {
      savedHeight.current = null;
      toast.error(t("social.conversationCenter.olderMessagesLoadFailed"));
    } finally {
      useConversationStore.getState().setLoading(conversationId, false);
    }
  }, [conversationId, loading, hasMore, oldestId, t]);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    if (savedHeight.current !== null) {
      element.scrollTop = element.scrollHeight - savedHeight.current;
      savedHeight.current = null;
      return;
    }
    const frame = requestAnimationFrame(() => {
      element.scrollTop = element.scrollHeight;
    });
    return () => cancelAnimationFrame(frame);
  }, [conversationId, messages.length]);

  const title = viewTitle(summary, contact, ownId, t);
  const isGroup = summary?.type === "group";
  const other = summary && !isGroup ? otherMember(summary, ownId) : null;
  const leadLine = isGroup
    ? t("common.membersCount", { count: summary.members.length })
    : summary
      ? other && other.userId !== ownId
        ? `@${other.username}`
        : t("social.conversationCenter.directLeadLabel")
      : contact?.username
        ? `@${contact.username}`
        : t("social.conversationCenter.newLeadLabel");

  return (
    <div
      ref={scroller}
      className="conversation-history"
      onScroll={(event) => {
        if (event.currentTarget.scrollTop < OLDER_PAGE_EDGE_PX) void loadOlder();
      }}
    >
      {(loading || hasMore) && (
        <div className="conversation-older">
          {loading ? (
            <span className="muted">{t("common.loading")}</span>
          ) : (
            <button type="button" className="button is-small is-quiet" onClick={() => void loadOlder()}>
              {t("common.loadMore")}
            </button>
          )}
        </div>
      )}
      {!loading && !hasMore && (
        <div className="conversation-lead">
          {isGroup ? <span className="inbox-avatar">GR</span> : <PersonAvatar name={title} avatarUrl={other?.avatarUrl ?? contact?.avatarUrl ?? null} size={48} />}
          <h3>{title}</h3>
          <p className="muted">{leadLine}</p>
          <p>
            {isGroup
              ? t("social.conversationCenter.lead.group")
              : summary
                ? t("social.conversationCenter.lead.direct")
                : t("social.conversationCenter.lead.new")}
          </p>
        </div>
      )}
      <ol className="conversation-messages">
        {messages.map((message) => (
          <ConversationRow key={message.id} message={message} own={message.authorId === ownId} onOpenInvite={onOpenInvite} />
        ))}
      </ol>
    </div>
  );
}

function ConversationRow({
  message,
  own,
  onOpenInvite,
}: {
  message: ConversationMessage;
  own: boolean;
  onOpenInvite: (code: string) => Promise<void>;
}) {
  const { t } = useI18n();
  const code = message.isDeleted ? null : inviteCodeOf(message.content);
  return (
    <li className={own ? "conversation-row is-self" : "conversation-row"} data-message-id={message.id}>
      <PersonAvatar name={message.authorDisplayName} avatarUrl={message.authorAvatarUrl ?? null} size={32} />
      <div className="conversation-row-body">
        <div className="conversation-row-meta">
          <span className="conversation-row-author">{message.authorDisplayName}</span>
          <time dateTime={message.createdAt}>{shortTime(message.createdAt)}</time>
          {message.editedAt && <span className="message-edited">{t("chat.edited")}</span>}
        </div>
        <div className="conversation-bubble">
          {message.isDeleted ? (
            <p className="message-content is-deleted">{t("chat.deletedMessage")}</p>
          ) : code ? (
            <InviteCard code={code} onOpenInvite={onOpenInvite} />
          ) : (
            <p className="message-content">
              <LinkedText text={message.content} />
            </p>
          )}
        </div>
      </div>
    </li>
  );
}

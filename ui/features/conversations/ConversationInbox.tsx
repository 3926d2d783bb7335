import { useMemo, useState } from "react";
import { formatDateTime, useI18n } from "../../lib/i18n";
import type { ConversationSummary } from "../../lib/records";
import { conversationActivityTime } from "../../lib/records";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useNotificationStore } from "../../lib/stores/useNotificationStore";
import { useVoiceStore } from "../../lib/stores/useVoiceStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { sharedServerLabel, sharedServers } from "../../lib/records/sharedServers";
import { useServerStore } from "../../lib/stores/useServerStore";
import { PersonAvatar } from "../../lib/ui/PersonAvatar";
import { avatarText, byActivity, inboxTitle, lastMessageLine, matchesInbox, type InboxFilter } from "./model";
import "./conversations.css";

export const SHORT_DATE_TIME: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", hour: "2-digit", minute: "2-digit" };

export function shortTime(value: string | null | undefined): string {
  if (!value || Number.isNaN(Date.parse(value))) return "";
  return formatDateTime(value, SHORT_DATE_TIME);
}

const FILTERS: InboxFilter[] = ["all", "direct", "group"];

function useUnreadByConversation(): Record<string, number> {
  const notifications = useNotificationStore((s) => s.notifications);
  return useMemo(() => {
    const counts: Record<string, number> = {};
    for (const n of notifications) {
      if (!n.isRead && n.conversationId) counts[n.conversationId] = (counts[n.conversationId] ?? 0) + 1;
    }
    return counts;
  }, [notifications]);
}

/** The friends workspace's left column: the user's conversations, newest activity first. */
export function ConversationInbox() {
  const { t } = useI18n();
  const ownId = useAuthStore((s) => s.user?.id ?? null);
  const summaries = useConversationStore((s) => s.summaries);
  const voice = useVoiceStore((s) => s.conversationParticipants);
  const selectedId = useWorkspaceStore((s) => s.selectedConversationId);
  const contact = useWorkspaceStore((s) => s.selectedDirectContact);
  const unread = useUnreadByConversation();
  const [filter, setFilter] = useState<InboxFilter>("all");
  const [search, setSearch] = useState("");

  const all = useMemo(() => byActivity(Object.values(summaries)), [summaries]);
  const entries = useMemo(
    () =>
      all
        .map((summary) => ({ summary, title: inboxTitle(summary, ownId, t) }))
        .filter(({ summary, title }) => matchesInbox(summary, filter, search, title)),
    [all, ownId, t, filter, search],
  );
  const activeCount = all.filter((s) => (voice[s.id]?.length ?? 0) > 0).length;
  const showDraft = contact !== null && selectedId === null;

  return (
    <div className="conversation-inbox">
      <header className="inbox-header">
        <p className="kicker">{t("social.inbox.kicker")}</p>
        <h2>{t("social.inbox.title")}</h2>
        <p className="muted">
          {all.length === 0 ? t("social.inbox.emptySubtitle") : t("social.inbox.subtitle", { count: all.length, activeCount })}
        </p>
      </header>
      <input
        className="inbox-search"
        type="search"
        value={search}
        placeholder={t("social.inbox.searchPlaceholder")}
        aria-label={t("social.inbox.searchAria")}
        onChange={(event) => setSearch(event.target.value)}
      />
      <div className="inbox-filters" role="group">
        {FILTERS.map((name) => (
          <button
            key={name}
            type="button"
            className={filter === name ? "chip is-selected" : "chip"}
            aria-pressed={filter === name}
            onClick={() => setFilter(name)}
          >
            {t(`social.inbox.filter.${name}`)}
          </button>
        ))}
      </div>
      <ul className="inbox-list" aria-label={t("social.inbox.title")}>
        {showDraft && contact && (
          <li>
            <button type="button" className="inbox-entry is-selected is-draft">
              <PersonAvatar name={contact.displayName ?? contact.username ?? "?"} avatarUrl={contact.avatarUrl ?? null} size={34} />
              <span className="inbox-entry-body">
                <span className="inbox-entry-title">{contact.displayName ?? contact.username}</span>
                <span className="inbox-entry-line">{t("social.inbox.newDirectMessage")}</span>
                <SharedServerLine userId={contact.userId} />
              </span>
            </button>
          </li>
        )}
        {entries.map(({ summary, title }) => (
          <InboxEntry
            key={summary.id}
            summary={summary}
            title={title}
            selected={summary.id === selectedId}
            unread={unread[summary.id] ?? 0}
            inVoice={voice[summary.id]?.length ?? 0}
          />
        ))}
      </ul>
      {entries.length === 0 && !showDraft && (
        <div className="inbox-empty">
          <span className="inbox-empty-mark" aria-hidden="true">
            NS
          </span>
          <h3>{all.length > 0 ? t("social.inbox.noResultsTitle") : t("social.inbox.noConversationsTitle")}</h3>
          <p className="muted">{all.length > 0 ? t("social.inbox.noResultsBody") : t("social.inbox.noConversationsBody")}</p>
        </div>
      )}
    </div>
  );
}

/** The servers the user shares with a person, in a few words. */
export function SharedServerLine({ userId }: { userId: string }) {
  const label = useServerStore((s) => sharedServerLabel(sharedServers(s.servers, s.members, userId)));
  return <span className="inbox-entry-line">{label}</span>;
}

interface EntryProps {
  summary: ConversationSummary;
  title: string;
  selected: boolean;
  unread: number;
  inVoice: number;
}

function InboxEntry({ summary, title, selected, unread, inVoice }: EntryProps) {
  const { t } = useI18n();
  const select = () => useWorkspaceStore.getState().setSelectedConversationId(summary.id);
  return (
    <li>
      <button
        type="button"
        className={selected ? "inbox-entry is-selected" : "inbox-entry"}
        aria-current={selected ? "true" : undefined}
        data-conversation-id={summary.id}
        onClick={select}
      >
        <span className="inbox-avatar" aria-hidden="true">
          {avatarText(summary, title)}
        </span>
        <span className="inbox-entry-body">
          <span className="inbox-entry-title">{title}</span>
          <span className="inbox-entry-meta">
            <span>{summary.type === "group" ? t("social.inbox.groupLabel") : t("social.inbox.directLabel")}</span>
            <span className="inbox-entry-time">{shortTime(conversationActivityTime(summary))}</span>
            {inVoice > 0 && <span className="chip is-live">{t("social.inbox.inVoiceCount", { count: inVoice })}</span>}
            {unread > 0 && (
              <span className="inbox-unread">
                {unread}
              </span>
            )}
          </span>
          <span className="inbox-entry-line">{lastMessageLine(summary, t)}</span>
        </span>
      </button>
    </li>
  );
}

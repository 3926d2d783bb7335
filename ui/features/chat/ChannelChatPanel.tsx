import { useEffect, useId, useState } from "react";
import { useI18n } from "../../lib/i18n";
import type { Channel } from "../../lib/records";
import { joinChannel, leaveChannel } from "../../lib/realtime";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { LazyDropOverlay, useFileDrop, usePendingAttachments } from "./attachments";
import { ChannelComposer, TypingLine } from "./composer";
import { ChannelTimeline } from "./timeline/ChannelTimeline";
import { timelinePermissions } from "./timeline/permissionFlags";

export interface ChannelChatPanelProps {
  channel: Channel;
  /** Shown in the header when the channel has no topic. */
  focusText: string;
  memberCount: number;
}

/** The centre of a server while a text channel is open: header, timeline, typing line, composer. */
export function ChannelChatPanel(props: ChannelChatPanelProps) {
  const { channel } = props;

  // The hub's channel group follows the channel on screen.
  useEffect(() => {
    const id = channel.id;
    joinChannel(id).catch((error: unknown) => console.warn("[chat] joining the channel's live group failed", id, error));
    return () => {
      leaveChannel(id).catch((error: unknown) => console.warn("[chat] leaving the channel's live group failed", id, error));
    };
  }, [channel.id]);

  // Everything held per channel (search, pins, the timeline's view) starts afresh on another channel.
  return <ChannelChatFrame key={channel.id} {...props} />;
}

function ChannelChatFrame({ channel, focusText, memberCount }: ChannelChatPanelProps) {
  const { t } = useI18n();
  const titleId = useId();
  const [searchText, setSearchText] = useState("");
  const [, setAuthorFilter] = useState<string | null>(null);
  const [pinsOpen, setPinsOpen] = useState(false);
  const [, setPinsRefresh] = useState(0);
  const selfId = useAuthStore((s) => s.user?.id ?? null);
  const server = useServerStore((s) => s.servers.find((x) => x.id === channel.serverId) ?? null);
  const { canManageMessages, canReact, canManageReactions } = timelinePermissions(server, channel, selfId);
  const topic = channel.topic && channel.topic.trim() !== "" ? channel.topic : focusText;
  // Held here and not in the composer: files dropped anywhere on the panel join them.
  const attachments = usePendingAttachments();
  const drop = useFileDrop(attachments.add);

  const clearSearch = () => {
    setSearchText("");
    setAuthorFilter(null);
  };

  return (
    <section className="chat-panel" aria-labelledby={titleId} {...drop.handlers}>
      {drop.over && <LazyDropOverlay />}
      <header className="chat-header">
        <div className="chat-header-title">
          <span className="chat-header-glyph" aria-hidden="true">
            #
          </span>
          <h2 id={titleId}>{channel.name}</h2>
          <span className="chat-header-divider" aria-hidden="true" />
          <p className="chat-header-topic" title={topic}>
            {topic}
          </p>
        </div>
        <div className="chat-header-tools">
          <div className="chat-search">
            <span className="chat-search-icon" aria-hidden="true">
              ⌕
            </span>
            <input
              type="search"
              value={searchText}
              placeholder={t("chat.search.placeholder")}
              aria-label={t("chat.search.placeholder")}
              onChange={(event) => setSearchText(event.target.value)}
            />
            {searchText.trim() !== "" && (
              <button type="button" className="chat-search-clear" aria-label={t("chat.search.clear")} title={t("chat.search.clear")} onClick={clearSearch}>
                ×
              </button>
            )}
          </div>
          <button
            type="button"
            className={pinsOpen ? "icon-button is-active" : "icon-button"}
            aria-label={t("chat.pins.title")}
            title={t("chat.pins.title")}
            aria-pressed={pinsOpen}
            onClick={() => setPinsOpen((open) => !open)}
          >
            <span aria-hidden="true">⚲</span>
          </button>
          <span className="chip">{t("common.membersCount", { count: memberCount })}</span>
        </div>
      </header>
      <div className="chat-body">
        <ChannelTimeline
          channelId={channel.id}
          serverId={channel.serverId}
          canManageMessages={canManageMessages}
          canReact={canReact}
          canManageReactions={canManageReactions}
          onPinsChanged={() => setPinsRefresh((n) => n + 1)}
          labelledBy={titleId}
        />
        <TypingLine scopeId={channel.id} />
        <ChannelComposer channel={channel} attachments={attachments} />
      </div>
    </section>
  );
}

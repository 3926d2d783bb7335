import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, type ReactNode } from "react";
import { messageApi } from "../../../lib/api/messageApi";
import { useI18n } from "../../../lib/i18n";
import type { ChannelMessage } from "../../../lib/records";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useMessageStore } from "../../../lib/stores/useMessageStore";
import { useReadStateStore } from "../../../lib/stores/useReadStateStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { onResumed } from "../../../lib/realtime";
import { catchUpChannel, loadHistory, loadOlderPage } from "./history";
import { ReadReporter } from "./readReporter";
import { splitIntoBlocks, type RowBlockSlice } from "./blocks";
import { RowBlock, type RowSettings } from "./RowBlock";
import { unreadContext } from "./unreadMark";
import {
  AT_BOTTOM_PX,
  HIGHLIGHT_MS,
  OLDER_TRIGGER_PX,
  distanceFromBottom,
  initialViewState,
  rowElement,
  scrollToBottom,
} from "./viewState";

export interface ChannelTimelineProps {
  channelId: string;
  serverId: string | null;
  canManageMessages: boolean;
  canReact: boolean;
  canManageReactions: boolean;
  /** Runs after a message was pinned or unpinned here. */
  onPinsChanged?: () => void;
  /** Id of the element that names the channel, for the list's accessible name. */
  labelledBy?: string;
}

const EMPTY: readonly ChannelMessage[] = [];

/** The channel's messages, oldest first, with paging, jumps, follow-the-bottom and read reports. */
export function ChannelTimeline(props: ChannelTimelineProps) {
  const { channelId, serverId, canManageMessages, canReact, labelledBy } = props;
  const { t } = useI18n();
  const messages = useMessageStore((s) => s.messages[channelId] ?? EMPTY);
  const hasMore = useMessageStore((s) => s.hasMore[channelId] === true);
  const loading = useMessageStore((s) => s.loading[channelId] === true);
  const highlightedId = useMessageStore((s) => s.highlightedMessageId);
  const pendingJump = useMessageStore((s) => (s.pendingJumpTarget?.channelId === channelId ? s.pendingJumpTarget : null));
  const selfId = useAuthStore((s) => s.user?.id ?? null);
  const joinedAt = useServerStore((s) =>
    serverId && selfId ? (s.members[serverId]?.find((m) => m.userId === selfId)?.joinedAt ?? null) : null,
  );
  const firstUnreadAt = useReadStateStore((s) => s.firstUnreadAt[channelId] ?? null);
  const firstUnreadMessageId = useReadStateStore((s) => s.firstUnreadMessageId[channelId] ?? null);
  const unread = useMemo(
    () => unreadContext({ selfId, joinedAt, firstUnreadAt, firstUnreadMessageId }),
    [selfId, joinedAt, firstUnreadAt, firstUnreadMessageId],
  );

  const scrollRef = useRef<HTMLDivElement | null>(null);
  const view = useRef(initialViewState()).current;
  const reporter = useRef<ReadReporter | null>(null);
  const pinsChanged = useRef(props.onPinsChanged);
  useEffect(() => {
    pinsChanged.current = props.onPinsChanged;
  });
  const onPinsChanged = useCallback(() => pinsChanged.current?.(), []);

  const listNow = useCallback(() => useMessageStore.getState().messages[channelId] ?? EMPTY, [channelId]);

  /** Measures the at-bottom flag and publishes it for the unread counting of arrivals. */
  const measure = useCallback((): boolean => {
    const el = scrollRef.current;
    const list = listNow();
    let atBottom: boolean;
    if (list.length === 0) atBottom = useMessageStore.getState().loading[channelId] !== true;
    else atBottom = !!el && (view.following || distanceFromBottom(el) < AT_BOTTOM_PX);
    view.atBottom = atBottom;
    useReadStateStore.getState().setViewportState(channelId, atBottom);
    return atBottom;
  }, [channelId, listNow, view]);

  useEffect(() => {
    view.mounted = true;
    const instance = new ReadReporter({
      view: () => {
        const list = listNow();
        return { newestId: list[list.length - 1]?.id ?? null, atBottom: view.atBottom };
      },
      post: async (messageId) => {
        const snapshot = await messageApi.updateReadState(channelId, { lastReadMessageId: messageId });
        useReadStateStore.getState().applySnapshot({ ...snapshot, channelId });
        return snapshot.lastReadMessageId ?? null;
      },
    });
    instance.setLastRead(useReadStateStore.getState().lastReadMessageId[channelId] ?? null);
    reporter.current = instance;
    useReadStateStore.getState().clearCount(channelId);
    return () => {
      view.mounted = false;
      instance.stop();
      reporter.current = null;
      // A highlight this view lit ends with it; left on, it would hold back following in the next channel.
      if (view.highlightTimer !== undefined) {
        clearTimeout(view.highlightTimer);
        view.highlightTimer = undefined;
        useMessageStore.getState().setHighlightedMessageId(null);
      }
      useReadStateStore.getState().setViewportState(null, false);
    };
  }, [channelId, listNow, view]);

  // The last read id only steers the reporter; following it outside drawing keeps each read
  // report's answer from redrawing the timeline.
  useEffect(
    () =>
      useReadStateStore.subscribe((state, previous) => {
        const id = state.lastReadMessageId[channelId] ?? null;
        if (id !== (previous.lastReadMessageId[channelId] ?? null)) reporter.current?.setLastRead(id);
      }),
    [channelId],
  );

  // History loads once per channel shown, and again whenever a jump into this channel is queued.
  const loadedChannel = useRef<string | null>(null);
  useEffect(() => {
    if (loadedChannel.current === channelId && !pendingJump) return;
    loadedChannel.current = channelId;
    view.mode = pendingJump ? "jump" : "normal";
    void loadHistory(channelId, pendingJump, {
      mounted: () => view.mounted,
      fellBack: () => {
        view.mode = "normal";
      },
    });
  }, [channelId, pendingJump, view]);

  // Messages sent while the connection was away never arrive as events: read them once it is back.
  useEffect(() => onResumed(() => void catchUpChannel(channelId)), [channelId]);

  // An older page keeps the message that was at the top where it was on screen.
  const firstId = messages[0]?.id ?? null;
  useLayoutEffect(() => {
    const saved = view.saved;
    const el = scrollRef.current;
    if (!saved || !el || saved.firstId === firstId) return;
    el.scrollTop = el.scrollHeight - saved.height;
    view.saved = null;
  }, [firstId, view]);

  const requestOlder = useCallback(() => {
    void loadOlderPage(channelId, () => {
      const el = scrollRef.current;
      view.saved = el ? { height: el.scrollHeight, firstId: listNow()[0]?.id ?? null } : null;
    }).then((asked) => {
      // Nothing was added: no anchoring is owed.
      if (asked && view.saved && view.saved.firstId === (listNow()[0]?.id ?? null)) view.saved = null;
    });
  }, [channelId, listNow, view]);

  // After the rows are in place: position a new view, follow arrivals, measure, report.
  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      const el = scrollRef.current;
      if (!el) return;
      const list = listNow();
      const newestId = list[list.length - 1]?.id ?? null;
      const changed = list.length !== view.seenLength || newestId !== view.seenNewestId;
      if ((view.seenLength <= 0) !== (list.length === 0)) view.needsInitialPosition = true;
      view.seenLength = list.length;
      view.seenNewestId = newestId;
      if (view.needsInitialPosition && list.length > 0 && view.mode !== "jump") {
        view.needsInitialPosition = false;
        view.following = false;
        scrollToBottom(el, false);
        view.pinned = true;
      } else if (
        changed &&
        list.length > 0 &&
        useMessageStore.getState().highlightedMessageId === null &&
        // The flag from before the new rows counts too: a tall message arriving at the bottom is still followed.
        (view.atBottom || distanceFromBottom(el) < AT_BOTTOM_PX)
      ) {
        view.following = true;
        view.lastScrollTop = el.scrollTop;
        scrollToBottom(el, true);
      }
      measure();
      reporter.current?.poke();
    });
    return () => cancelAnimationFrame(frame);
  }, [messages, highlightedId, loading, listNow, measure, view]);

  // A highlighted message present in the list is centred and lit for a while.
  useEffect(() => {
    const store = useMessageStore.getState();
    if (highlightedId === null) {
      store.setJumpLoading(false);
      return;
    }
    if (!messages.some((m) => m.id === highlightedId)) return;
    const frame = requestAnimationFrame(() => {
      const el = scrollRef.current;
      const row = el ? rowElement(el, highlightedId) : null;
      if (row && typeof row.scrollIntoView === "function") row.scrollIntoView({ behavior: "smooth", block: "center" });
      view.mode = "normal";
      view.needsInitialPosition = false;
    });
    store.setJumpLoading(false);
    clearTimeout(view.highlightTimer);
    view.highlightTimer = setTimeout(() => {
      view.highlightTimer = undefined;
      useMessageStore.getState().setHighlightedMessageId(null);
    }, HIGHLIGHT_MS);
    return () => cancelAnimationFrame(frame);
  }, [highlightedId, messages, view]);

  // Rows off screen are skipped with the height they last had, and rows can change height
  // without the list changing (a block drawn again after an edit, a wider window). A reader
  // at the very end stays there; arrivals are left to the smooth follow above.
  const rowsRef = useRef<HTMLDivElement | null>(null);
  const rowsShown = messages.length > 0 || loading;
  useEffect(() => {
    const rows = rowsRef.current;
    if (!rows || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      const el = scrollRef.current;
      if (!el || !view.pinned || view.following || view.saved || view.mode === "jump") return;
      if (listNow().length !== view.seenLength || useMessageStore.getState().highlightedMessageId !== null) return;
      if (distanceFromBottom(el) > 1) scrollToBottom(el, false);
    });
    observer.observe(rows);
    return () => observer.disconnect();
  }, [rowsShown, listNow, view]);

  const onScroll = () => {
    const el = scrollRef.current;
    if (!el) return;
    if (view.following && (el.scrollTop < view.lastScrollTop - 1 || distanceFromBottom(el) <= 1)) view.following = false;
    view.lastScrollTop = el.scrollTop;
    view.pinned = distanceFromBottom(el) <= 1;
    const atBottom = measure();
    if (el.scrollTop < OLDER_TRIGGER_PX) requestOlder();
    if (atBottom) reporter.current?.poke();
  };

  const settings = useMemo<RowSettings>(
    () => ({ selfId, unread, highlightedId, serverId, canManageMessages, canReact, t, onPinsChanged }),
    [selfId, unread, highlightedId, serverId, canManageMessages, canReact, t, onPinsChanged],
  );
  const lastBlocks = useRef<readonly RowBlockSlice[]>([]);
  const slices = useMemo(() => (lastBlocks.current = splitIntoBlocks(messages, lastBlocks.current)), [messages]);
  const blocks: ReactNode[] = slices.map((block) => (
    <RowBlock key={block.key} messages={block.messages} previous={block.previous} settings={settings} />
  ));

  return (
    <div className="chat-timeline message-timeline-scroll" ref={scrollRef} onScroll={onScroll} role="log" aria-labelledby={labelledBy}>
      {hasMore && (
        <div className="chat-timeline-more">
          {loading ? (
            <span className="chip">{t("common.loading")}</span>
          ) : (
            <button type="button" className="button is-small is-quiet" onClick={requestOlder}>
              {t("common.loadMore")}
            </button>
          )}
        </div>
      )}
      {messages.length === 0 && !loading ? (
        <div className="chat-empty">
          <p className="kicker">{t("chat.empty.kicker")}</p>
          <h3>{t("chat.empty.title")}</h3>
          <p className="muted">{t("chat.empty.body")}</p>
        </div>
      ) : (
        <div className="chat-rows" ref={rowsRef}>
          {blocks}
        </div>
      )}
    </div>
  );
}

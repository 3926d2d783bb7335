import { messageApi } from "../../../lib/api/messageApi";
import { reason } from "./viewHelpers";
import type { JumpTarget } from "../../../lib/records";
import { useMessageStore } from "../../../lib/stores/useMessageStore";

export const PAGE_SIZE = 50;
export const CONTEXT_BEFORE = 25;
export const CONTEXT_AFTER = 25;

const store = () => useMessageStore.getState();

// Requests for one channel may overlap (an older page, then a jump). The channel's `loading`
// flag is cleared by the one started last, so an earlier reply arriving late cannot clear it
// while a newer request still runs.
const latestRequest = new Map<string, number>();
let requestCounter = 0;

function beginRequest(channelId: string): () => void {
  const token = ++requestCounter;
  latestRequest.set(channelId, token);
  store().setLoading(channelId, true);
  return () => {
    if (latestRequest.get(channelId) !== token) return;
    latestRequest.delete(channelId);
    store().setLoading(channelId, false);
  };
}

// Only the newest history load of a channel may write its list: a slower, older reply must
// not replace what a later load (a jump, a new visit) put there.
const latestLoad = new Map<string, number>();
let loadCounter = 0;

function clearJumpIf(target: JumpTarget): void {
  if (store().pendingJumpTarget === target) store().clearPendingJumpTarget();
}

export interface HistoryView {
  /** The timeline that asked is still on screen. */
  mounted(): boolean;
  /** The jump target could not be loaded; the newest page follows. */
  fellBack(): void;
}

/**
 * Loads a channel's history: the context around a queued jump target (highlighted), or the
 * newest page. A context that cannot be loaded falls back to the newest page.
 */
export async function loadHistory(channelId: string, jump: JumpTarget | null, view: HistoryView): Promise<void> {
  const seq = ++loadCounter;
  latestLoad.set(channelId, seq);
  const current = () => latestLoad.get(channelId) === seq;
  const end = beginRequest(channelId);
  if (jump) store().setJumpLoading(true);
  let highlighted = false;
  try {
    if (jump) {
      try {
        const context = await messageApi.getMessageContext(channelId, jump.messageId, CONTEXT_BEFORE, CONTEXT_AFTER);
        if (!current()) return;
        const list = Array.isArray(context.messages) ? context.messages : [];
        store().setMessages(channelId, list, context.hasOlder === true, list[0]?.id ?? null);
        clearJumpIf(jump);
        if (view.mounted()) {
          store().setHighlightedMessageId(context.messageId);
          highlighted = true;
        }
        return;
      } catch (error) {
        if (!current()) return;
        console.warn("[chat] the message to jump to could not be loaded; showing the newest messages", jump.messageId, reason(error));
        clearJumpIf(jump);
        if (view.mounted()) {
          store().setHighlightedMessageId(null);
          view.fellBack();
        }
      }
    }
    const page = await messageApi.getMessages(channelId, null, PAGE_SIZE);
    if (!current()) return;
    store().setMessages(channelId, Array.isArray(page.messages) ? page.messages : [], page.hasMore === true, page.oldestId ?? null);
  } catch (error) {
    console.warn("[chat] loading the channel's messages failed", channelId, reason(error));
  } finally {
    end();
    // A jump that ended without a highlight has nothing left to position the view, so it
    // stops counting as running here; a highlighted one ends when its row is in view.
    if (!jump || (!highlighted && current())) store().setJumpLoading(false);
  }
}

/**
 * Loads the page before the oldest loaded message. Returns false when nothing was requested
 * (a load runs, no older history, no cursor). The page is dropped when the list was replaced
 * meanwhile, since it would no longer join onto it.
 */
export async function loadOlderPage(channelId: string, beforeRequest: () => void): Promise<boolean> {
  const s = store();
  const cursor = s.oldestId[channelId] ?? null;
  if (s.loading[channelId] === true || s.hasMore[channelId] !== true || !cursor) return false;
  beforeRequest();
  const end = beginRequest(channelId);
  try {
    const page = await messageApi.getMessages(channelId, cursor, PAGE_SIZE);
    if ((store().oldestId[channelId] ?? null) !== cursor) return true;
    store().prependMessages(channelId, Array.isArray(page.messages) ? page.messages : [], page.hasMore === true, page.oldestId ?? null);
  } catch (error) {
    console.warn("[chat] loading older messages failed", channelId, reason(error));
  } finally {
    end();
  }
  return true;
}

/** How far back a catch-up reads to join the missed messages onto the held list. */
export const CATCH_UP_PAGES = 4;

/**
 * Reads what a channel missed while the connection was away and merges it into the held
 * list: the newest page, and older pages until one reaches a held message (at most
 * CATCH_UP_PAGES), so that the reader keeps their place. A load started meanwhile (a jump,
 * another visit) brings its own fresh list and wins.
 */
export async function catchUpChannel(channelId: string): Promise<void> {
  const startedAfter = latestLoad.get(channelId);
  const held = new Set((store().messages[channelId] ?? []).map((m) => m.id));
  try {
    let page = await messageApi.getMessages(channelId, null, PAGE_SIZE);
    let collected = Array.isArray(page.messages) ? page.messages : [];
    for (let read = 1; read < CATCH_UP_PAGES; read++) {
      if (held.size === 0 || collected.some((m) => held.has(m.id))) break;
      if (page.hasMore !== true || !page.oldestId) break;
      page = await messageApi.getMessages(channelId, page.oldestId, PAGE_SIZE);
      collected = (Array.isArray(page.messages) ? page.messages : []).concat(collected);
    }
    if (latestLoad.get(channelId) !== startedAfter) return;
    store().mergeNewestPage(channelId, collected, page.hasMore === true, page.oldestId ?? collected[0]?.id ?? null, held);
  } catch (error) {
    console.warn("[chat] catching up on the channel's messages failed", channelId, reason(error));
  }
}

/** How close to the end counts as reading the newest messages. */
export const AT_BOTTOM_PX = 120;
/** Scrolling this close to the top asks for the page before the oldest loaded message. */
export const OLDER_TRIGGER_PX = 100;
export const HIGHLIGHT_MS = 2_600;

export function distanceFromBottom(el: HTMLElement): number {
  return el.scrollHeight - el.scrollTop - el.clientHeight;
}

/**
 * What one mounted timeline remembers between draws and events. None of it is drawn, so it
 * lives outside React state and changing it never draws again.
 */
export interface TimelineViewState {
  mounted: boolean;
  /** `jump` from the start of a load for a jump target until the highlight has placed the view. */
  mode: "normal" | "jump";
  atBottom: boolean;
  /** The reader sits at the very end; a row that changes height keeps them there. */
  pinned: boolean;
  /** The view owes a jump to the bottom: a new channel, or a list that went empty or filled. */
  needsInitialPosition: boolean;
  /** A smooth scroll to the newest message is running; its own scroll events are not the user's. */
  following: boolean;
  lastScrollTop: number;
  /** The scroll height taken before an older page was asked for, with the first id then. */
  saved: { height: number; firstId: string | null } | null;
  /** Length and newest id as of the last frame that looked at the list; -1 before the first. */
  seenLength: number;
  seenNewestId: string | null;
  highlightTimer: ReturnType<typeof setTimeout> | undefined;
  /** The row the reader is looking at, kept in place ourselves where the engine does not. */
  anchor: RowAnchor | null;
}

export function initialViewState(): TimelineViewState {
  return {
    mounted: false,
    mode: "normal",
    atBottom: false,
    pinned: false,
    needsInitialPosition: true,
    following: false,
    lastScrollTop: 0,
    saved: null,
    seenLength: -1,
    seenNewestId: null,
    highlightTimer: undefined,
    anchor: null,
  };
}

export function scrollToBottom(el: HTMLElement, smooth: boolean): void {
  if (smooth && typeof el.scrollTo === "function") el.scrollTo({ top: el.scrollHeight, behavior: "smooth" });
  else el.scrollTop = el.scrollHeight;
}

/** The row of a message, found by its attribute (ids are opaque text, so quoted). */
export function rowElement(container: HTMLElement, messageId: string): HTMLElement | null {
  const quoted = messageId.replace(/["\\]/g, "\\$&").replace(/\n/g, "\\a ");
  try {
    return container.querySelector<HTMLElement>(`[data-message-id="${quoted}"]`);
  } catch {
    return null;
  }
}

/** A row the reader is looking at: its message id and how far its top sits below the scroller's top. */
export interface RowAnchor {
  id: string;
  offset: number;
}

/**
 * Whether the engine itself keeps the reader's place when something above the visible part
 * changes height. The desktop window's engine does not; there the timeline does it.
 */
export function engineKeepsPlace(): boolean {
  if (typeof CSS === "undefined" || typeof CSS.supports !== "function") return true;
  return CSS.supports("overflow-anchor", "auto");
}

/**
 * The scroll position that brings the anchor row back to where the reader had it, after
 * content above it moved it from `oldOffset` to `newOffset`; null when it has not moved by
 * half a pixel or more (a rounding step is no move, and writing it would creep).
 */
export function keptScrollTop(scrollTop: number, oldOffset: number, newOffset: number): number | null {
  const moved = newOffset - oldOffset;
  if (!Number.isFinite(moved) || Math.abs(moved) < 0.5) return null;
  return Math.max(0, scrollTop + moved);
}

/**
 * The first row whose bottom lies below the scroller's top edge, found block by block, so only
 * the block on screen is looked into (blocks off screen are skipped by the page).
 */
export function firstVisibleRow(scroller: HTMLElement, rows: HTMLElement | null): RowAnchor | null {
  if (!rows) return null;
  const top = scroller.getBoundingClientRect().top;
  for (const block of rows.children) {
    if (block.getBoundingClientRect().bottom <= top) continue;
    for (const row of block.querySelectorAll<HTMLElement>(":scope > [data-message-id]")) {
      const box = row.getBoundingClientRect();
      if (box.bottom <= top) continue;
      const id = row.dataset.messageId;
      return id ? { id, offset: box.top - top } : null;
    }
  }
  return null;
}

/** Where the row of an anchor sits now, as the distance of its top below the scroller's top; null when it is gone. */
export function anchorOffset(scroller: HTMLElement, anchorId: string): number | null {
  const row = rowElement(scroller, anchorId);
  if (!row) return null;
  return row.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
}

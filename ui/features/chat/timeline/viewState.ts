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

import type { AuthorProfilePatch, ReactionSummary, ReplyPreview } from "../records";
import { mapList, mergeDefined, setEntry, type IdMap } from "./maps";

export interface TimelineMessage {
  id: string;
  authorId: string;
  authorUsername: string;
  authorDisplayName: string;
  authorAvatarUrl: string | null;
  replyTo: ReplyPreview | null;
  reactions: ReactionSummary[];
}

export interface TimelineFields<M> {
  messages: IdMap<M[]>;
  hasMore: IdMap<boolean>;
  oldestId: IdMap<string | null>;
  loading: IdMap<boolean>;
}

export const EMPTY_TIMELINE: readonly never[] = Object.freeze([]);

/**
 * The ids held in each scope's list, kept beside the store so that the per-event actions
 * (append, update, delete) answer "is this message held?" without walking the list.
 * An entry is trusted only for the exact list it was built from; any other list (set
 * through setState, a reset) is indexed afresh on first use.
 */
export class TimelineIndex {
  private readonly entries = new Map<string, { list: readonly { id: string }[]; ids: Set<string> }>();

  ids(scopeId: string, list: readonly { id: string }[]): Set<string> {
    const entry = this.entries.get(scopeId);
    if (entry && entry.list === list) return entry.ids;
    const ids = new Set<string>();
    for (const m of list) ids.add(m.id);
    this.entries.set(scopeId, { list, ids });
    return ids;
  }

  track(scopeId: string, list: readonly { id: string }[], ids: Set<string>): void {
    this.entries.set(scopeId, { list, ids });
  }

  clear(): void {
    this.entries.clear();
  }
}

/** Drops repeats and entries without an id; an absent page counts as empty. */
function uniqueById<M extends { id: string }>(list: readonly M[] | null | undefined, held: Set<string>): M[] {
  const out: M[] = [];
  for (const m of list ?? []) {
    if (typeof m?.id !== "string") continue;
    if (held.has(m.id)) continue;
    held.add(m.id);
    out.push(m);
  }
  return out;
}

export function setTimeline<M extends { id: string }>(
  s: TimelineFields<M>,
  index: TimelineIndex,
  scopeId: string,
  list: readonly M[],
  hasMore: boolean,
  oldestId: string | null,
): Partial<TimelineFields<M>> {
  const ids = new Set<string>();
  const unique = uniqueById(list, ids);
  index.track(scopeId, unique, ids);
  return {
    messages: { ...s.messages, [scopeId]: unique },
    hasMore: setEntry(s.hasMore, scopeId, hasMore),
    oldestId: setEntry(s.oldestId, scopeId, oldestId),
  };
}

export function prependTimeline<M extends { id: string }>(
  s: TimelineFields<M>,
  index: TimelineIndex,
  scopeId: string,
  older: readonly M[],
  hasMore: boolean,
  oldestId: string | null,
): Partial<TimelineFields<M>> {
  const current = s.messages[scopeId] ?? (EMPTY_TIMELINE as readonly M[]);
  const ids = index.ids(scopeId, current);
  const fresh = uniqueById(older, ids);
  const cursors = {
    hasMore: setEntry(s.hasMore, scopeId, hasMore),
    oldestId: setEntry(s.oldestId, scopeId, oldestId),
  };
  if (fresh.length === 0 && s.messages[scopeId]) return cursors;
  const next = fresh.concat(current);
  index.track(scopeId, next, ids);
  return { messages: { ...s.messages, [scopeId]: next }, ...cursors };
}

/** One copy of the scope's list and a shallow copy of the outer map: nothing is scanned. */
export function appendToTimeline<M extends { id: string }>(
  s: TimelineFields<M>,
  index: TimelineIndex,
  scopeId: string,
  message: M,
): Partial<TimelineFields<M>> | null {
  const current = s.messages[scopeId] ?? (EMPTY_TIMELINE as readonly M[]);
  const ids = index.ids(scopeId, current);
  if (ids.has(message.id)) return null;
  const next = current.concat([message]);
  ids.add(message.id);
  index.track(scopeId, next, ids);
  return { messages: { ...s.messages, [scopeId]: next } };
}

/** Finds a held message from the newest end, where live updates almost always land. */
function positionOf(list: readonly { id: string }[], id: string): number {
  for (let i = list.length - 1; i >= 0; i--) if (list[i]!.id === id) return i;
  return -1;
}

export function replaceInTimeline<M extends { id: string }>(
  s: TimelineFields<M>,
  index: TimelineIndex,
  scopeId: string,
  id: string,
  change: (message: M) => M,
): Partial<TimelineFields<M>> | null {
  const current = s.messages[scopeId];
  if (!current || !index.ids(scopeId, current).has(id)) return null;
  const at = positionOf(current, id);
  if (at < 0) return null;
  const replaced = change(current[at]!);
  if (replaced === current[at]) return null;
  const next = current.slice();
  next[at] = replaced;
  index.track(scopeId, next, index.ids(scopeId, current));
  return { messages: { ...s.messages, [scopeId]: next } };
}

export function removeFromTimeline<M extends { id: string }>(
  s: TimelineFields<M>,
  index: TimelineIndex,
  scopeId: string,
  id: string,
): Partial<TimelineFields<M>> | null {
  const current = s.messages[scopeId];
  if (!current) return null;
  const ids = index.ids(scopeId, current);
  if (!ids.has(id)) return null;
  const at = positionOf(current, id);
  if (at < 0) return null;
  const next = current.slice(0, at).concat(current.slice(at + 1));
  ids.delete(id);
  index.track(scopeId, next, ids);
  return { messages: { ...s.messages, [scopeId]: next } };
}

export function setTimelineLoading<M>(s: TimelineFields<M>, scopeId: string, flag: boolean): Partial<TimelineFields<M>> | null {
  if ((s.loading[scopeId] ?? false) === flag) return null;
  return { loading: { ...s.loading, [scopeId]: flag } };
}

/** Author fields of one user's messages, and the author fields of replies to that user. */
export function applyAuthorProfile<M extends TimelineMessage>(message: M, userId: string, patch: AuthorProfilePatch): M {
  let next = message.authorId === userId ? mergeDefined(message, patch as Partial<M>) : message;
  const reply = message.replyTo;
  if (reply && reply.authorId === userId) {
    const replyTo = mergeDefined(reply, {
      authorDisplayName: patch.authorDisplayName,
      authorAvatarUrl: patch.authorAvatarUrl,
    });
    if (replyTo !== reply) next = { ...next, replyTo };
  }
  return next;
}

export function applyAuthorProfileEverywhere<M extends TimelineMessage>(
  messages: IdMap<M[]>,
  userId: string,
  patch: AuthorProfilePatch,
): IdMap<M[]> {
  let next = messages;
  for (const scopeId of Object.keys(messages)) {
    const list = messages[scopeId]!;
    const changed = mapList(list, (m) => applyAuthorProfile(m, userId, patch));
    if (changed !== list) next = setEntry(next, scopeId, changed);
  }
  return next;
}


/**
 * Brings a scope's list up to date with a fresh newest page, read after a lost connection came
 * back. Held messages older than the page stay (with their cursors), so the reader keeps what
 * they scrolled to; inside the page's span the page wins, so edits made meanwhile show and
 * messages deleted meanwhile go. Messages that arrived live while the page was on its way (not
 * in `heldBefore`, the ids held when it was asked for) stay after it. A page that does not
 * reach back to anything held leaves a gap of unknown size, so the list becomes the page and
 * its cursors.
 */
export function mergeNewestIntoTimeline<M extends { id: string }>(
  s: TimelineFields<M>,
  index: TimelineIndex,
  scopeId: string,
  newest: readonly M[],
  hasMore: boolean,
  oldestId: string | null,
  heldBefore: ReadonlySet<string>,
): Partial<TimelineFields<M>> {
  const current = s.messages[scopeId];
  const pageIds = new Set<string>();
  const page = uniqueById(newest, pageIds);
  if (!current || current.length === 0) return setTimeline(s, index, scopeId, page, hasMore, oldestId);
  const first = page.length > 0 ? positionOf(current, page[0]!.id) : -1;
  let lastShared = -1;
  for (let i = current.length - 1; i >= 0; i--) {
    if (pageIds.has(current[i]!.id)) {
      lastShared = i;
      break;
    }
  }
  if (lastShared < 0) return setTimeline(s, index, scopeId, page, hasMore, oldestId);
  const later = current.slice(lastShared + 1).filter((m) => !pageIds.has(m.id) && !heldBefore.has(m.id));
  if (first < 0) {
    // The page reaches further back than anything held: it covers the whole held span.
    return setTimeline(s, index, scopeId, page.concat(later), hasMore, oldestId);
  }
  const next = current.slice(0, first).concat(page, later);
  const ids = new Set(next.map((m) => m.id));
  index.track(scopeId, next, ids);
  return { messages: { ...s.messages, [scopeId]: next } };
}

import { friendsApi } from "../../lib/api/friendsApi";
import type { UserSearchResult } from "../../lib/records";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";

/** How long typing has to pause before the service is asked. */
export const SEARCH_PAUSE_MS = 240;
export const SEARCH_MIN_LENGTH = 2;

/** The text the service is asked for, or null when it is too short to search. */
export function searchableText(text: string): string | null {
  const trimmed = text.trim();
  return Array.from(trimmed).length >= SEARCH_MIN_LENGTH ? trimmed : null;
}

let waiting: ReturnType<typeof setTimeout> | null = null;
// Every change takes a new number; an answer for an older number is stale and dropped.
let generation = 0;

function stopWaiting(): void {
  if (waiting !== null) clearTimeout(waiting);
  waiting = null;
}

async function runSearch(text: string, mine: number): Promise<void> {
  useFriendsStore.getState().setSearchLoading(true);
  let results: UserSearchResult[];
  try {
    const answer = await friendsApi.search(text);
    results = Array.isArray(answer) ? answer : [];
  } catch (error) {
    console.warn("[social] the user search failed", error);
    results = [];
  }
  if (mine !== generation) return;
  const store = useFriendsStore.getState();
  store.setSearchResults(results);
  store.setSearchLoading(false);
}

function schedule(text: string, pauseMs: number): void {
  stopWaiting();
  const mine = ++generation;
  const query = searchableText(text);
  const store = useFriendsStore.getState();
  if (query === null) {
    store.setSearchResults([]);
    store.setSearchLoading(false);
    return;
  }
  if (pauseMs === 0) {
    void runSearch(query, mine);
    return;
  }
  waiting = setTimeout(() => {
    waiting = null;
    void runSearch(query, mine);
  }, pauseMs);
}

/** The search field changed: keep the text, and search once typing pauses. */
export function changeSearchText(text: string): void {
  useFriendsStore.getState().setSearchQuery(text);
  schedule(text, SEARCH_PAUSE_MS);
}

/** After a request action the relationships shown are old: search the kept text again at once. */
export function searchAgainNow(): void {
  const text = useFriendsStore.getState().searchQuery;
  if (searchableText(text) !== null) schedule(text, 0);
}

/** Drops a waiting or running search (sign-out resets the store under it). */
export function cancelSearch(): void {
  stopWaiting();
  generation++;
}

import type { TypingEntry } from "../records";
import { useRealtimeStore } from "../stores/useRealtimeStore";

/** How long a typing entry lives after its last signal. */
export const TYPING_EXPIRY_MS = 3000;

const timers = new Map<string, ReturnType<typeof setTimeout>>();

/**
 * Shows that a user types in a scope (a channel or a conversation id) and clears it
 * 3 seconds after the latest signal; a new signal renews the timer instead of adding one.
 */
export function applyTyping(scopeId: string, entry: TypingEntry): void {
  useRealtimeStore.getState().setTyping(scopeId, entry);
  const key = `${scopeId}:${entry.userId}`;
  const pending = timers.get(key);
  if (pending !== undefined) clearTimeout(pending);
  timers.set(
    key,
    setTimeout(() => {
      timers.delete(key);
      useRealtimeStore.getState().clearTyping(scopeId, entry.userId);
    }, TYPING_EXPIRY_MS),
  );
}

export function clearTypingTimers(): void {
  for (const timer of timers.values()) clearTimeout(timer);
  timers.clear();
}

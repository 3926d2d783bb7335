import { create } from "zustand";
import type { TypingEntry } from "../records";
import type { IdMap } from "./maps";

export type RealtimeStatus = "disconnected" | "connecting" | "connected" | "error";

export interface RealtimeFields {
  status: RealtimeStatus;
  latencyMs: number | null;
  /** channel or conversation id -> who is typing there, latest typist last */
  typing: IdMap<TypingEntry[]>;
}

export interface RealtimeState extends RealtimeFields {
  setStatus(status: RealtimeStatus): void;
  setLatency(latencyMs: number | null): void;
  setTyping(scopeId: string, entry: TypingEntry): void;
  clearTyping(scopeId: string, userId: string): void;
  reset(): void;
}

export const realtimeDefaults = (): RealtimeFields => ({ status: "disconnected", latencyMs: null, typing: {} });

export const useRealtimeStore = create<RealtimeState>()((set) => ({
  ...realtimeDefaults(),
  setStatus: (status) => set((s) => (s.status === status ? s : { status })),
  setLatency: (latencyMs) => set((s) => (s.latencyMs === latencyMs ? s : { latencyMs })),
  setTyping: (scopeId, entry) =>
    set((s) => {
      const current = s.typing[scopeId] ?? [];
      const last = current[current.length - 1];
      // The same typist repeating is the common case: nothing to reorder or rename.
      if (
        last &&
        last.userId === entry.userId &&
        last.channelId === entry.channelId &&
        last.username === entry.username &&
        last.displayName === entry.displayName
      ) {
        return s;
      }
      const next = current.filter((e) => e.userId !== entry.userId);
      next.push(entry);
      return { typing: { ...s.typing, [scopeId]: next } };
    }),
  clearTyping: (scopeId, userId) =>
    set((s) => {
      const current = s.typing[scopeId];
      if (!current || !current.some((e) => e.userId === userId)) return s;
      const next = current.filter((e) => e.userId !== userId);
      const typing = { ...s.typing };
      if (next.length > 0) typing[scopeId] = next;
      else delete typing[scopeId];
      return { typing };
    }),
  reset: () => set(realtimeDefaults()),
}));

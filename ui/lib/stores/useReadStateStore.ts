import { create } from "zustand";
import type { ChannelReadState } from "../records";
import { removeEntry, setEntry, type IdMap } from "./maps";

export interface ReadStateFields {
  counts: IdMap<number>;
  firstUnreadAt: IdMap<string>;
  firstUnreadMessageId: IdMap<string>;
  lastReadAt: IdMap<string>;
  lastReadMessageId: IdMap<string>;
  viewportChannelId: string | null;
  viewportAtBottom: boolean;
}

export interface ReadStateState extends ReadStateFields {
  setServerSnapshots(textChannelIds: string[], snapshots: ChannelReadState[]): void;
  applySnapshot(snapshot: ChannelReadState): void;
  incrementFromMessage(channelId: string, messageId: string, createdAt: string): void;
  clearCount(channelId: string): void;
  setViewportState(channelId: string | null, atBottom: boolean): void;
  reset(): void;
}

export const readStateDefaults = (): ReadStateFields => ({
  counts: {},
  firstUnreadAt: {},
  firstUnreadMessageId: {},
  lastReadAt: {},
  lastReadMessageId: {},
  viewportChannelId: null,
  viewportAtBottom: false,
});

type Positions = Pick<ReadStateFields, "counts" | "firstUnreadAt" | "firstUnreadMessageId" | "lastReadAt" | "lastReadMessageId">;
const POSITION_KEYS = ["firstUnreadAt", "firstUnreadMessageId", "lastReadAt", "lastReadMessageId"] as const;

const setOrRemove = (map: IdMap<string>, key: string, value: string | null | undefined) =>
  typeof value === "string" ? setEntry(map, key, value) : removeEntry(map, key);

function applyTo(p: Positions, channelId: string, snapshot: ChannelReadState | undefined): Positions {
  const raw = snapshot?.unreadCount;
  const count = typeof raw === "number" && Number.isFinite(raw) ? Math.max(0, raw) : 0;
  const next: Positions = { ...p, counts: setEntry(p.counts, channelId, count) };
  for (const key of POSITION_KEYS) next[key] = setOrRemove(p[key], channelId, snapshot?.[key]);
  return next;
}

const changedOnly = <S extends Positions>(s: S, next: Positions): Partial<Positions> | S => {
  const out: Partial<Record<keyof Positions, unknown>> = {};
  for (const key of ["counts", ...POSITION_KEYS] as const) if (next[key] !== s[key]) out[key] = next[key];
  return Object.keys(out).length === 0 ? s : (out as Partial<Positions>);
};

// Message events counted so far. A read of the service's counts that began before one of them
// and answered after it may or may not include that message: whoever reads counts compares this
// number before and after, and reads again when it moved.
let countedArrivals = 0;
export const countedMessageArrivals = (): number => countedArrivals;

export const useReadStateStore = create<ReadStateState>()((set) => ({
  ...readStateDefaults(),

  setServerSnapshots: (textChannelIds, snapshots) =>
    set((s) => {
      const byChannel = new Map(snapshots.map((snap) => [snap.channelId, snap]));
      let next: Positions = s;
      for (const channelId of textChannelIds) next = applyTo(next, channelId, byChannel.get(channelId));
      return changedOnly(s, next);
    }),
  applySnapshot: (snapshot) => set((s) => changedOnly(s, applyTo(s, snapshot.channelId, snapshot))),
  incrementFromMessage: (channelId, messageId, createdAt) =>
    set((s) => {
      countedArrivals += 1;
      const out: Partial<Positions> = { counts: { ...s.counts, [channelId]: (s.counts[channelId] ?? 0) + 1 } };
      if (!Object.hasOwn(s.firstUnreadAt, channelId)) out.firstUnreadAt = { ...s.firstUnreadAt, [channelId]: createdAt };
      if (!Object.hasOwn(s.firstUnreadMessageId, channelId))
        out.firstUnreadMessageId = { ...s.firstUnreadMessageId, [channelId]: messageId };
      return out;
    }),
  clearCount: (channelId) => set((s) => (s.counts[channelId] === 0 ? s : { counts: { ...s.counts, [channelId]: 0 } })),
  setViewportState: (channelId, atBottom) =>
    set((s) =>
      s.viewportChannelId === channelId && s.viewportAtBottom === atBottom
        ? s
        : { viewportChannelId: channelId, viewportAtBottom: atBottom },
    ),
  reset: () => set(readStateDefaults()),
}));

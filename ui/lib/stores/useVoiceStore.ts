import { create } from "zustand";
import type { VoiceParticipant } from "../records";
import { mergeDefined, type IdMap } from "./maps";

export type VoiceScope = "channel" | "conversation";
export type ConnectionQuality = "excellent" | "good" | "poor" | "lost" | "unknown";

export interface ScreenSharePreferences {
  resolution: "720p" | "900p" | "1080p";
  frameRate: 30 | 60;
  includeAudio: boolean;
  contentHint: "motion" | "detail" | "text";
}

export interface ScreenShareEntry {
  userId: string;
  displayName: string;
  label: string;
  surfaceLabel: string;
  isLocal: boolean;
  /** media tracks of the room; kept opaque here */
  videoTrack: unknown | null;
  audioTrack: unknown | null;
}

/** The live media room; only the voice engine looks inside it. */
export type VoiceRoomHandle = object;

export interface VoiceFields {
  activeScope: VoiceScope | null;
  activeChannelId: string | null;
  activeConversationId: string | null;
  room: VoiceRoomHandle | null;
  participants: VoiceParticipant[];
  channelParticipants: IdMap<VoiceParticipant[]>;
  conversationParticipants: IdMap<VoiceParticipant[]>;
  isMuted: boolean;
  isServerMuted: boolean;
  canPublishMicrophone: boolean;
  canShareScreen: boolean;
  manualMutePreference: boolean;
  pushToTalkPressed: boolean;
  isDeafened: boolean;
  connecting: boolean;
  connectionQuality: ConnectionQuality;
  screenShares: ScreenShareEntry[];
  activeScreenShareUserId: string | null;
  screenShareStarting: boolean;
  screenShareModalOpen: boolean;
  screenSharePreferences: ScreenSharePreferences;
}

export interface VoiceState extends VoiceFields {
  setRoom(room: VoiceRoomHandle | null): void;
  setActiveChannel(id: string | null): void;
  setActiveConversation(id: string | null): void;
  setParticipants(list: VoiceParticipant[]): void;
  setChannelParticipantsSnapshot(channelIds: string[], map: IdMap<VoiceParticipant[]>): void;
  setConversationParticipantsSnapshot(conversationIds: string[], map: IdMap<VoiceParticipant[]>): void;
  addParticipant(participant: VoiceParticipant): void;
  updateParticipant(userId: string, patch: Partial<VoiceParticipant>): void;
  removeParticipant(userId: string): void;
  upsertChannelParticipant(channelId: string, participant: VoiceParticipant): void;
  removeChannelParticipant(channelId: string, userId: string): void;
  upsertConversationParticipant(conversationId: string, participant: VoiceParticipant): void;
  removeConversationParticipant(conversationId: string, userId: string): void;
  updateUserProfile(userId: string, patch: { displayName?: string; avatarUrl?: string | null }): void;
  setMuted(value: boolean): void;
  setServerMuted(value: boolean): void;
  setManualMutePreference(value: boolean): void;
  setPushToTalkPressed(value: boolean): void;
  setDeafened(value: boolean): void;
  setConnecting(value: boolean): void;
  setConnectionQuality(value: ConnectionQuality): void;
  setActiveScreenShare(userId: string | null): void;
  setScreenShareStarting(value: boolean): void;
  setScreenShareModalOpen(value: boolean): void;
  setScreenSharePreferences(patch: Partial<ScreenSharePreferences>): void;
  setSessionPublishCapabilities(caps: { canPublishMicrophone: boolean; canShareScreen: boolean }): void;
  setScreenShares(list: ScreenShareEntry[]): void;
  resetConnection(): void;
  resetAll(): void;
}

export const defaultScreenSharePreferences = (): ScreenSharePreferences => ({
  resolution: "1080p",
  frameRate: 30,
  includeAudio: false,
  contentHint: "text",
});

export const voiceDefaults = (): VoiceFields => ({
  activeScope: null,
  activeChannelId: null,
  activeConversationId: null,
  room: null,
  participants: [],
  channelParticipants: {},
  conversationParticipants: {},
  isMuted: false,
  isServerMuted: false,
  canPublishMicrophone: false,
  canShareScreen: false,
  manualMutePreference: false,
  pushToTalkPressed: false,
  isDeafened: false,
  connecting: false,
  connectionQuality: "unknown",
  screenShares: [],
  activeScreenShareUserId: null,
  screenShareStarting: false,
  screenShareModalOpen: false,
  screenSharePreferences: defaultScreenSharePreferences(),
});

type RoomMapKey = "channelParticipants" | "conversationParticipants";

/** The map and key that hold the joined room's list, or null outside a room. */
function activeRoomSlot(s: VoiceFields): { map: RoomMapKey; id: string } | null {
  if (s.activeScope === "channel" && s.activeChannelId) return { map: "channelParticipants", id: s.activeChannelId };
  if (s.activeScope === "conversation" && s.activeConversationId)
    return { map: "conversationParticipants", id: s.activeConversationId };
  return null;
}

const withoutUser = (list: VoiceParticipant[], userId: string) => list.filter((p) => p.userId !== userId);
const upsert = (list: VoiceParticipant[], participant: VoiceParticipant) => [
  ...withoutUser(list, participant.userId),
  participant,
];
const patchUser = (list: VoiceParticipant[], userId: string, patch: Partial<VoiceParticipant>) => {
  let changed = false;
  const next = list.map((p) => {
    if (p.userId !== userId) return p;
    const merged = mergeDefined(p, patch);
    if (merged !== p) changed = true;
    return merged;
  });
  return changed ? next : list;
};

function snapshotInto(
  current: IdMap<VoiceParticipant[]>,
  ids: string[],
  map: IdMap<VoiceParticipant[]>,
): IdMap<VoiceParticipant[]> {
  if (ids.length === 0) return current;
  const next = { ...current };
  for (const id of ids) next[id] = map[id] ?? [];
  return next;
}

export const useVoiceStore = create<VoiceState>()((set) => {
  const flag =
    <K extends keyof VoiceFields>(key: K) =>
    (value: VoiceFields[K]) =>
      set((s) => (Object.is(s[key], value) ? s : ({ [key]: value } as Partial<VoiceFields>)));

  const changeMapEntry = (key: RoomMapKey, id: string, change: (list: VoiceParticipant[]) => VoiceParticipant[]) =>
    set((s) => {
      const current = s[key][id] ?? [];
      const next = change(current);
      if (next === current && Object.hasOwn(s[key], id)) return s;
      return { [key]: { ...s[key], [id]: next } } as Partial<VoiceFields>;
    });

  return {
    ...voiceDefaults(),

    setRoom: flag("room"),
    setActiveChannel: (id) =>
      set({ activeChannelId: id, activeScope: id ? "channel" : null, activeConversationId: null }),
    setActiveConversation: (id) =>
      set({ activeConversationId: id, activeScope: id ? "conversation" : null, activeChannelId: null }),

    setParticipants: (list) =>
      set((s) => {
        const slot = activeRoomSlot(s);
        if (!slot) return { participants: list };
        return { participants: list, [slot.map]: { ...s[slot.map], [slot.id]: list } };
      }),
    setChannelParticipantsSnapshot: (channelIds, map) =>
      set((s) => ({ channelParticipants: snapshotInto(s.channelParticipants, channelIds, map) })),
    setConversationParticipantsSnapshot: (conversationIds, map) =>
      set((s) => ({ conversationParticipants: snapshotInto(s.conversationParticipants, conversationIds, map) })),

    addParticipant: (participant) =>
      set((s) => {
        const out: Partial<VoiceFields> = { participants: upsert(s.participants, participant) };
        const slot = activeRoomSlot(s);
        if (slot) out[slot.map] = { ...s[slot.map], [slot.id]: upsert(s[slot.map][slot.id] ?? [], participant) };
        return out;
      }),
    updateParticipant: (userId, patch) =>
      set((s) => {
        const out: Partial<VoiceFields> = {};
        const participants = patchUser(s.participants, userId, patch);
        if (participants !== s.participants) out.participants = participants;
        const slot = activeRoomSlot(s);
        if (slot) {
          const base = s[slot.map][slot.id] ?? s.participants;
          const list = patchUser(base, userId, patch);
          if (list !== s[slot.map][slot.id]) out[slot.map] = { ...s[slot.map], [slot.id]: list };
        }
        return Object.keys(out).length === 0 ? s : out;
      }),
    removeParticipant: (userId) =>
      set((s) => {
        const out: Partial<VoiceFields> = {
          participants: withoutUser(s.participants, userId),
          screenShares: s.screenShares.filter((share) => share.userId !== userId),
        };
        const slot = activeRoomSlot(s);
        const roomList = slot ? s[slot.map][slot.id] : undefined;
        if (slot && roomList) out[slot.map] = { ...s[slot.map], [slot.id]: withoutUser(roomList, userId) };
        if (s.activeScreenShareUserId === userId) out.activeScreenShareUserId = null;
        return out;
      }),

    upsertChannelParticipant: (channelId, participant) =>
      changeMapEntry("channelParticipants", channelId, (list) => upsert(list, participant)),
    removeChannelParticipant: (channelId, userId) =>
      changeMapEntry("channelParticipants", channelId, (list) =>
        list.some((p) => p.userId === userId) ? withoutUser(list, userId) : list,
      ),
    upsertConversationParticipant: (conversationId, participant) =>
      changeMapEntry("conversationParticipants", conversationId, (list) => upsert(list, participant)),
    removeConversationParticipant: (conversationId, userId) =>
      changeMapEntry("conversationParticipants", conversationId, (list) =>
        list.some((p) => p.userId === userId) ? withoutUser(list, userId) : list,
      ),

    updateUserProfile: (userId, patch) =>
      set((s) => {
        const inMap = (map: IdMap<VoiceParticipant[]>) => {
          let next = map;
          for (const [id, list] of Object.entries(map)) {
            const changed = patchUser(list, userId, patch);
            if (changed !== list) next = next === map ? { ...map, [id]: changed } : Object.assign(next, { [id]: changed });
          }
          return next;
        };
        const participants = patchUser(s.participants, userId, patch);
        const channelParticipants = inMap(s.channelParticipants);
        const conversationParticipants = inMap(s.conversationParticipants);
        const name = patch.displayName;
        const screenShares =
          name !== undefined && s.screenShares.some((share) => share.userId === userId && share.displayName !== name)
            ? s.screenShares.map((share) => (share.userId === userId ? { ...share, displayName: name } : share))
            : s.screenShares;
        if (
          participants === s.participants &&
          channelParticipants === s.channelParticipants &&
          conversationParticipants === s.conversationParticipants &&
          screenShares === s.screenShares
        ) {
          return s;
        }
        return { participants, channelParticipants, conversationParticipants, screenShares };
      }),

    setMuted: flag("isMuted"),
    setServerMuted: flag("isServerMuted"),
    setManualMutePreference: flag("manualMutePreference"),
    setPushToTalkPressed: flag("pushToTalkPressed"),
    setDeafened: flag("isDeafened"),
    setConnecting: flag("connecting"),
    setConnectionQuality: flag("connectionQuality"),
    setActiveScreenShare: flag("activeScreenShareUserId"),
    setScreenShareStarting: flag("screenShareStarting"),
    setScreenShareModalOpen: flag("screenShareModalOpen"),
    setScreenSharePreferences: (patch) =>
      set((s) => {
        const next = mergeDefined(s.screenSharePreferences, patch);
        return next === s.screenSharePreferences ? s : { screenSharePreferences: next };
      }),
    setSessionPublishCapabilities: ({ canPublishMicrophone, canShareScreen }) =>
      set((s) =>
        s.canPublishMicrophone === canPublishMicrophone && s.canShareScreen === canShareScreen
          ? s
          : { canPublishMicrophone, canShareScreen },
      ),
    setScreenShares: (list) =>
      set((s) => ({
        screenShares: list,
        activeScreenShareUserId:
          s.activeScreenShareUserId && list.some((share) => share.userId === s.activeScreenShareUserId)
            ? s.activeScreenShareUserId
            : null,
      })),

    // Leaving a room keeps who sits in every voice channel: the channel list still shows them.
    resetConnection: () =>
      set((s) => ({
        ...voiceDefaults(),
        channelParticipants: s.channelParticipants,
        conversationParticipants: s.conversationParticipants,
      })),
    resetAll: () => set(voiceDefaults()),
  };
});

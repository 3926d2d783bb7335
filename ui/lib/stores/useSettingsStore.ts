import { create } from "zustand";
import { persist } from "zustand/middleware";
import { jsonLocalStorage } from "./persistedJson";

export type LocalePreference = "system" | "tr" | "en";
export type VoiceActivationMode = "open-mic" | "push-to-talk";
export type PushToTalkRegistrationStatus = "idle" | "registered" | "unsupported" | "error";

export interface PersistedSettings {
  localePreference: LocalePreference;
  micDeviceId: string | null;
  outputDeviceId: string | null;
  noiseSuppressionEnabled: boolean;
  inputGain: number;
  outputVolume: number;
  /** server id -> user ids muted for this user only */
  localMutedUsersByServer: Record<string, string[]>;
  /** server id -> (user id -> volume percent); 100 is the default and never stored */
  memberVolumesByServer: Record<string, Record<string, number>>;
  voiceActivationMode: VoiceActivationMode;
  pushToTalkShortcut: string;
}

export interface SettingsState extends PersistedSettings {
  pushToTalkRegistrationStatus: PushToTalkRegistrationStatus;
  pushToTalkRegistrationError: string | null;

  setLocalePreference(value: LocalePreference): void;
  setMicDeviceId(value: string | null): void;
  setOutputDeviceId(value: string | null): void;
  setNoiseSuppressionEnabled(value: boolean): void;
  setInputGain(value: number): void;
  setOutputVolume(value: number): void;
  setVoiceActivationMode(value: VoiceActivationMode): void;
  setPushToTalkShortcut(value: string): void;
  setMemberLocallyMuted(serverId: string, userId: string, muted: boolean): void;
  setMemberVolume(serverId: string, userId: string, volume: number): void;
  setPushToTalkRegistrationState(status: PushToTalkRegistrationStatus, error?: string | null): void;
}

export const SETTINGS_STORAGE_KEY = "quorvel-settings";
export const SETTINGS_VERSION = 0;
export const DEFAULT_MEMBER_VOLUME = 100;

export const defaultSettings: PersistedSettings = {
  localePreference: "system",
  micDeviceId: null,
  outputDeviceId: null,
  noiseSuppressionEnabled: true,
  inputGain: 100,
  outputVolume: 100,
  localMutedUsersByServer: {},
  memberVolumesByServer: {},
  voiceActivationMode: "open-mic",
  pushToTalkShortcut: "Alt+Shift+V",
};

export function normaliseMemberVolume(volume: number): number {
  if (typeof volume !== "number" || !Number.isFinite(volume)) return DEFAULT_MEMBER_VOLUME;
  return Math.min(200, Math.max(0, Math.round(volume)));
}

const isString = (v: unknown): v is string => typeof v === "string";
const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

// Each stored member is checked on its own: a member with a value this build cannot use
// keeps its default, and the others still apply.
const validators: { [K in keyof PersistedSettings]: (v: unknown) => PersistedSettings[K] | undefined } = {
  localePreference: (v) => (v === "system" || v === "tr" || v === "en" ? v : undefined),
  micDeviceId: (v) => (v === null || isString(v) ? v : undefined),
  outputDeviceId: (v) => (v === null || isString(v) ? v : undefined),
  noiseSuppressionEnabled: (v) => (typeof v === "boolean" ? v : undefined),
  inputGain: (v) => (typeof v === "number" && Number.isFinite(v) ? v : undefined),
  outputVolume: (v) => (typeof v === "number" && Number.isFinite(v) ? v : undefined),
  localMutedUsersByServer: (v) => {
    if (!isPlainObject(v)) return undefined;
    const out: Record<string, string[]> = {};
    for (const [serverId, list] of Object.entries(v)) {
      if (!Array.isArray(list)) continue;
      const ids = [...new Set(list.filter(isString))];
      if (ids.length > 0) out[serverId] = ids;
    }
    return out;
  },
  memberVolumesByServer: (v) => {
    if (!isPlainObject(v)) return undefined;
    const out: Record<string, Record<string, number>> = {};
    for (const [serverId, volumes] of Object.entries(v)) {
      if (!isPlainObject(volumes)) continue;
      const kept: Record<string, number> = {};
      for (const [userId, volume] of Object.entries(volumes)) {
        if (typeof volume !== "number") continue;
        const normalised = normaliseMemberVolume(volume);
        if (normalised !== DEFAULT_MEMBER_VOLUME) kept[userId] = normalised;
      }
      if (Object.keys(kept).length > 0) out[serverId] = kept;
    }
    return out;
  },
  voiceActivationMode: (v) => (v === "open-mic" || v === "push-to-talk" ? v : undefined),
  pushToTalkShortcut: (v) => (isString(v) && v.trim() !== "" ? v : undefined),
};

export function restorePersistedSettings(stored: unknown): Partial<PersistedSettings> {
  if (!isPlainObject(stored)) return {};
  const restored: Partial<Record<keyof PersistedSettings, unknown>> = {};
  for (const key of Object.keys(validators) as (keyof PersistedSettings)[]) {
    if (!(key in stored)) continue;
    const value = validators[key](stored[key]);
    if (value === undefined) console.warn(`ignoring stored setting "${key}" with an unusable value`);
    else restored[key] = value;
  }
  return restored as Partial<PersistedSettings>;
}

function persistedPart(state: SettingsState): PersistedSettings {
  const out = {} as Record<keyof PersistedSettings, unknown>;
  for (const key of Object.keys(defaultSettings) as (keyof PersistedSettings)[]) out[key] = state[key];
  return out as PersistedSettings;
}

export const useSettingsStore = create<SettingsState>()(
  persist(
    (set) => {
      const setField =
        <K extends keyof PersistedSettings>(key: K) =>
        (value: PersistedSettings[K]) =>
          set((s) => (Object.is(s[key], value) ? s : ({ [key]: value } as Partial<SettingsState>)));
      return {
        ...defaultSettings,
        pushToTalkRegistrationStatus: "idle",
        pushToTalkRegistrationError: null,

        setLocalePreference: setField("localePreference"),
        setMicDeviceId: setField("micDeviceId"),
        setOutputDeviceId: setField("outputDeviceId"),
        setNoiseSuppressionEnabled: setField("noiseSuppressionEnabled"),
        setInputGain: setField("inputGain"),
        setOutputVolume: setField("outputVolume"),
        setVoiceActivationMode: setField("voiceActivationMode"),
        setPushToTalkShortcut: setField("pushToTalkShortcut"),

        setMemberLocallyMuted: (serverId, userId, muted) =>
          set((s) => {
            const current = s.localMutedUsersByServer[serverId] ?? [];
            const has = current.includes(userId);
            if (has === muted) return s;
            const next = { ...s.localMutedUsersByServer };
            const list = muted ? [...current, userId] : current.filter((id) => id !== userId);
            if (list.length > 0) next[serverId] = list;
            else delete next[serverId];
            return { localMutedUsersByServer: next };
          }),

        setMemberVolume: (serverId, userId, volume) =>
          set((s) => {
            const value = normaliseMemberVolume(volume);
            const current = s.memberVolumesByServer[serverId] ?? {};
            const held = current[userId];
            if (value === DEFAULT_MEMBER_VOLUME ? held === undefined : held === value) return s;
            const serverVolumes = { ...current };
            if (value === DEFAULT_MEMBER_VOLUME) delete serverVolumes[userId];
            else serverVolumes[userId] = value;
            const next = { ...s.memberVolumesByServer };
            if (Object.keys(serverVolumes).length > 0) next[serverId] = serverVolumes;
            else delete next[serverId];
            return { memberVolumesByServer: next };
          }),

        setPushToTalkRegistrationState: (status, error = null) =>
          set((s) =>
            s.pushToTalkRegistrationStatus === status && s.pushToTalkRegistrationError === error
              ? s
              : { pushToTalkRegistrationStatus: status, pushToTalkRegistrationError: error },
          ),
      };
    },
    {
      name: SETTINGS_STORAGE_KEY,
      version: SETTINGS_VERSION,
      storage: jsonLocalStorage<PersistedSettings>(),
      partialize: persistedPart,
      // A record written by another version is not applied: the defaults stand.
      migrate: () => ({}) as PersistedSettings,
      merge: (stored, current) => ({ ...current, ...restorePersistedSettings(stored) }),
    },
  ),
);

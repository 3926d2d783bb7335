import { create } from "zustand";
import type { PresenceStatus } from "../records";
import { isPresenceStatus } from "../records";
import { readStored, removeStored, writeStored } from "../storage/browserStorage";

export const PRESENCE_STORAGE_KEY = "presencePreference";

export interface PresenceState {
  preference: PresenceStatus;
  setPreference(value: PresenceStatus): void;
  reset(): void;
}

export function storedPresencePreference(): PresenceStatus {
  const stored = readStored(PRESENCE_STORAGE_KEY);
  return isPresenceStatus(stored) ? stored : "online";
}

export const usePresenceStore = create<PresenceState>()((set) => ({
  preference: storedPresencePreference(),
  setPreference: (value) => {
    writeStored(PRESENCE_STORAGE_KEY, value);
    set((s) => (s.preference === value ? s : { preference: value }));
  },
  reset: () => {
    removeStored(PRESENCE_STORAGE_KEY);
    set((s) => (s.preference === "online" ? s : { preference: "online" }));
  },
}));

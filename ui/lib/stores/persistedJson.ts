import type { PersistStorage, StorageValue } from "zustand/middleware";
import { readStored, removeStored, writeStored } from "../storage/browserStorage";

// A persisted record that is not valid JSON (hand-edited, truncated by a full disk) reads
// as absent, so the store starts from its defaults instead of failing to load.
export function jsonLocalStorage<S>(): PersistStorage<S> {
  return {
    getItem(name) {
      const text = readStored(name);
      if (text === null) return null;
      try {
        const parsed: unknown = JSON.parse(text);
        if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) {
          return parsed as StorageValue<S>;
        }
      } catch {
        // fall through to the warning below
      }
      console.warn(`ignoring unreadable stored record "${name}"`);
      return null;
    },
    setItem(name, value) {
      writeStored(name, JSON.stringify(value));
    },
    removeItem(name) {
      removeStored(name);
    },
  };
}

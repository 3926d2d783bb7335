// Web storage can be missing (disabled by policy), full (quota) or hold text another
// build wrote. Every read and write goes through these guards so a storage failure
// costs persistence, never the running interface.

export type StorageArea = "local" | "session";

function area(which: StorageArea): Storage | null {
  try {
    const storage = which === "local" ? globalThis.localStorage : globalThis.sessionStorage;
    return storage ?? null;
  } catch {
    return null;
  }
}

export function readStored(key: string, which: StorageArea = "local"): string | null {
  try {
    return area(which)?.getItem(key) ?? null;
  } catch (error) {
    console.warn(`could not read "${key}" from ${which} storage`, error);
    return null;
  }
}

export function writeStored(key: string, value: string, which: StorageArea = "local"): boolean {
  const storage = area(which);
  if (!storage) return false;
  try {
    storage.setItem(key, value);
    return true;
  } catch (error) {
    console.warn(`could not write "${key}" to ${which} storage`, error);
    return false;
  }
}

export function removeStored(key: string, which: StorageArea = "local"): void {
  try {
    area(which)?.removeItem(key);
  } catch (error) {
    console.warn(`could not remove "${key}" from ${which} storage`, error);
  }
}

import { readStored, removeStored, writeStored } from "../storage/browserStorage";

export type TokenName = "accessToken" | "refreshToken";
export const TOKEN_NAMES: readonly TokenName[] = ["accessToken", "refreshToken"];

/**
 * Where the two session tokens live. In a browser that is local storage; inside the desktop
 * host the credential store takes over through `installTokenStore`, which is why every
 * operation is asynchronous.
 */
export interface TokenStore {
  read(name: TokenName): Promise<string | null>;
  write(name: TokenName, value: string): Promise<void>;
  remove(name: TokenName): Promise<void>;
}

export const localTokenStore: TokenStore = {
  read: async (name) => readStored(name),
  write: async (name, value) => {
    if (!writeStored(name, value)) throw new Error(`the ${name} could not be kept in local storage`);
  },
  remove: async (name) => removeStored(name),
};

let activeStore: TokenStore = localTokenStore;

export function installTokenStore(store: TokenStore): void {
  activeStore = store;
}

export function tokenStore(): TokenStore {
  return activeStore;
}

/** A stored token is read trimmed; empty or blank counts as absent. */
export async function readToken(name: TokenName): Promise<string | null> {
  let value: string | null;
  try {
    value = await activeStore.read(name);
  } catch (error) {
    console.warn(`could not read the stored ${name}`, error);
    return null;
  }
  const trimmed = value?.trim();
  return trimmed ? trimmed : null;
}

/**
 * Moves tokens an earlier browser-only run left in local storage into the active store and
 * removes them there, so a secret never stays in two places. A token is removed from local
 * storage only once the active store holds it.
 */
export async function migrateLocalTokens(): Promise<void> {
  if (activeStore === localTokenStore) return;
  for (const name of TOKEN_NAMES) {
    const value = readStored(name)?.trim();
    if (!value) {
      removeStored(name);
      continue;
    }
    try {
      await activeStore.write(name, value);
      removeStored(name);
    } catch (error) {
      console.warn(`could not move the stored ${name} into the credential store`, error);
    }
  }
}

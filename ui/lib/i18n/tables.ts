import { tr } from "./tr";
import type { Language, TextEntry, TextParams } from "./types";

export type TextKey = keyof typeof tr;

/** The parameters of a key: the entry's own named parameters, or any for a plain text. */
export type TextParamsOf<K extends TextKey> = (typeof tr)[K] extends (params: infer P) => string ? P : TextParams;

export type TextTable = Readonly<Partial<Record<string, TextEntry>>>;
export type TextTables = Readonly<Record<Language, TextTable>>;

/**
 * Turkish is the default and the fallback, so it is part of the first download. English
 * arrives in a chunk of its own when it is chosen; until then its lookups fall back to Turkish.
 */
const loaded: Record<Language, TextTable> = { tr, en: {} };
export const textTables: TextTables = loaded;

const ready = new Set<Language>(["tr"]);
const pending = new Map<Language, Promise<void>>();
const listeners = new Set<() => void>();

export function isLanguageLoaded(language: Language): boolean {
  return ready.has(language);
}

/** Loads a language's table once; a failed load is forgotten so the next call tries again. */
export function loadLanguage(language: Language): Promise<void> {
  if (ready.has(language)) return Promise.resolve();
  let load = pending.get(language);
  if (!load) {
    load = import("./en").then(
      ({ en }) => {
        loaded.en = en;
        ready.add(language);
        pending.delete(language);
        for (const listener of listeners) listener();
      },
      (error: unknown) => {
        pending.delete(language);
        throw error;
      },
    );
    pending.set(language, load);
  }
  return load;
}

/** Calls back when a table has arrived; views draw again with it. */
export function subscribeTables(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function isTextKey(key: string): key is TextKey {
  return Object.hasOwn(tr, key);
}

import { textParam } from "./params";
import type { TextTable, TextTables } from "./tables";
import type { Language, TextEntry, TextParams } from "./types";

const placeholder = /\{([A-Za-z0-9_]+)\}/g;

function entryOf(table: TextTable, key: string): TextEntry | undefined {
  // Own properties only: a key such as "constructor" must not reach Object.prototype.
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

/**
 * The text of a key in the given language. A key the language lacks falls back to the
 * Turkish text, and a key neither table has is shown as the key itself, so a missing
 * text is visible on screen instead of a blank.
 */
export function lookupText(tables: TextTables, language: Language, key: string, params?: TextParams): string {
  const entry = entryOf(tables[language], key) ?? entryOf(tables.tr, key);
  if (entry === undefined) return key;
  const values = params ?? {};
  if (typeof entry === "function") return entry(values);
  return entry.replace(placeholder, (_match, name: string) =>
    Object.hasOwn(values, name) ? textParam(values[name]) : "",
  );
}

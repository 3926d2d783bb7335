import { en } from "./en";
import { tr } from "./tr";
import type { Language, TextEntry, TextParams } from "./types";

export { en, tr };

export type TextKey = keyof typeof tr;

/** The parameters of a key: the entry's own named parameters, or any for a plain text. */
export type TextParamsOf<K extends TextKey> = (typeof tr)[K] extends (params: infer P) => string ? P : TextParams;

export type TextTable = Readonly<Partial<Record<string, TextEntry>>>;
export type TextTables = Readonly<Record<Language, TextTable>>;

export const textTables: TextTables = { tr, en };

export function isTextKey(key: string): key is TextKey {
  return Object.hasOwn(tr, key) || Object.hasOwn(en, key);
}

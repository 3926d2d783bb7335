import { currentLanguage } from "./language";
import { lookupText } from "./lookup";
import { textTables, type TextKey, type TextParamsOf } from "./tables";
import type { Language, TextParams } from "./types";

export type Translate = <K extends TextKey>(key: K, params?: TextParamsOf<K>) => string;

export function translateIn(language: Language): Translate {
  return (key, params) => lookupText(textTables, language, key, params as TextParams | undefined);
}

/** The text of a key in the current language, for code outside views (toasts, notifications, realtime). */
export const translate: Translate = (key, params) =>
  lookupText(textTables, currentLanguage(), key, params as TextParams | undefined);

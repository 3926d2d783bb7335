import { useSettingsStore, type LocalePreference } from "../stores/useSettingsStore";
import type { Language } from "./types";

/** Locale tags used for every date, number and comparison of a language. */
export const localeTags: Readonly<Record<Language, string>> = { tr: "tr-TR", en: "en-US" };

/**
 * The interface language for a preference. `system` follows the platform language:
 * English for any English variant, Turkish for everything else, missing included.
 */
export function resolveLanguage(
  preference: LocalePreference | null | undefined,
  platformLanguage: string | null | undefined,
): Language {
  if (preference === "tr" || preference === "en") return preference;
  const platform = (platformLanguage ?? "").trim().toLowerCase();
  return platform.startsWith("en") ? "en" : "tr";
}

export function platformLanguage(): string | undefined {
  return typeof navigator === "undefined" ? undefined : navigator.language;
}

/** The language in force right now; read at every call so a change applies at once. */
export function currentLanguage(): Language {
  return resolveLanguage(useSettingsStore.getState().localePreference, platformLanguage());
}

import { useMemo, useSyncExternalStore } from "react";
import { useSettingsStore, type LocalePreference } from "../stores/useSettingsStore";
import { platformLanguage, resolveLanguage } from "./language";
import { translateIn, type Translate } from "./translate";
import type { Language } from "./types";

export interface I18n {
  /** Translates in the view's language. */
  t: Translate;
  /** The language the view is drawn in. */
  locale: Language;
  localePreference: LocalePreference;
  setLocalePreference: (value: LocalePreference) => void;
}

function subscribePlatformLanguage(onChange: () => void): () => void {
  window.addEventListener("languagechange", onChange);
  return () => window.removeEventListener("languagechange", onChange);
}

/** Texts for a view, which draws again when the preference or the platform language changes. */
export function useI18n(): I18n {
  const localePreference = useSettingsStore((state) => state.localePreference);
  const setLocalePreference = useSettingsStore((state) => state.setLocalePreference);
  const platform = useSyncExternalStore(subscribePlatformLanguage, platformLanguage, () => undefined);
  const locale = resolveLanguage(localePreference, platform);
  return useMemo(
    () => ({ t: translateIn(locale), locale, localePreference, setLocalePreference }),
    [locale, localePreference, setLocalePreference],
  );
}

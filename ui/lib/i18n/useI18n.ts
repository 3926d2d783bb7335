import { useEffect, useMemo, useSyncExternalStore } from "react";
import { useSettingsStore, type LocalePreference } from "../stores/useSettingsStore";
import { platformLanguage, resolveLanguage } from "./language";
import { isLanguageLoaded, loadLanguage, subscribeTables } from "./tables";
import { translateIn, type Translate } from "./translate";
import type { Language } from "./types";

export interface I18n {
  /** Translates in the view's language. */
  t: Translate;
  /** The language the view is drawn in. */
  locale: Language;
  /** False while the language's own table is on its way (Turkish texts stand in). */
  ready: boolean;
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
  const tableLoaded = useSyncExternalStore(subscribeTables, () => isLanguageLoaded(locale));

  // A language chosen while the app runs: its table is fetched and the view draws again with it.
  useEffect(() => {
    if (tableLoaded) return;
    loadLanguage(locale).catch((error: unknown) => console.error(`[i18n] the ${locale} texts could not be loaded`, error));
  }, [locale, tableLoaded]);

  return useMemo(
    () => ({ t: translateIn(locale), locale, ready: tableLoaded, localePreference, setLocalePreference }),
    [locale, localePreference, setLocalePreference, tableLoaded],
  );
}

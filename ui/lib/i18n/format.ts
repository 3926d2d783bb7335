import { currentLanguage, localeTags } from "./language";
import { translate } from "./translate";
import type { Language } from "./types";

export type DateInput = Date | string | number | null | undefined;

const defaultDate: Intl.DateTimeFormatOptions = { day: "2-digit", month: "long", year: "numeric" };
const defaultTime: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit" };
const defaultDateTime: Intl.DateTimeFormatOptions = { dateStyle: "medium", timeStyle: "short" };
const olderThanAWeek: Intl.DateTimeFormatOptions = { day: "2-digit", month: "short" };

// Building an Intl formatter costs far more than using one, and lists format hundreds of
// rows per render, so each language and option set gets one instance.
function cached<T>(cache: Map<string, T>, language: Language, options: object | undefined, make: () => T): T {
  const key = `${language}|${options === undefined ? "" : JSON.stringify(options)}`;
  let value = cache.get(key);
  if (value === undefined) {
    value = make();
    cache.set(key, value);
  }
  return value;
}

const dateTimeFormats = new Map<string, Intl.DateTimeFormat>();
const numberFormats = new Map<string, Intl.NumberFormat>();
const relativeTimeFormats = new Map<string, Intl.RelativeTimeFormat>();
const collators = new Map<string, Intl.Collator>();

function dateTimeFormat(options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const language = currentLanguage();
  return cached(dateTimeFormats, language, options, () => new Intl.DateTimeFormat(localeTags[language], options));
}

function toDate(value: DateInput): Date | null {
  if (value === null || value === undefined || value === "") return null;
  const date = value instanceof Date ? value : new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

// A value that is not a valid date is shown as it came, so bad data stays visible.
function formatDateValue(value: DateInput, options: Intl.DateTimeFormatOptions): string {
  const date = toDate(value);
  if (date === null) return value === null || value === undefined ? "" : String(value);
  return dateTimeFormat(options).format(date);
}

export function formatDate(value: DateInput, options: Intl.DateTimeFormatOptions = defaultDate): string {
  return formatDateValue(value, options);
}

export function formatTime(value: DateInput, options: Intl.DateTimeFormatOptions = defaultTime): string {
  return formatDateValue(value, options);
}

export function formatDateTime(value: DateInput, options: Intl.DateTimeFormatOptions = defaultDateTime): string {
  return formatDateValue(value, options);
}

export function formatNumber(value: number, options?: Intl.NumberFormatOptions): string {
  const language = currentLanguage();
  return cached(numberFormats, language, options, () => new Intl.NumberFormat(localeTags[language], options)).format(
    value,
  );
}

// Half a unit counts as a whole one in both directions: 90 seconds ago is two minutes ago.
// Math.round alone would round -1.5 up to -1.
function roundAwayFromZero(value: number): number {
  return Math.sign(value) * Math.round(Math.abs(value));
}

/** "Just now" under a minute, then minutes, hours under a day, days under a week, else day and short month. */
export function formatRelativeTime(value: DateInput, now: number = Date.now()): string {
  const date = toDate(value);
  if (date === null) return translate("notifications.time.justNow");
  // The minute test uses the exact difference: rounding first would turn 30 seconds into a minute.
  const exactMinutes = (date.getTime() - now) / 60_000;
  if (Math.abs(exactMinutes) < 1) return translate("notifications.time.justNow");
  const minutes = roundAwayFromZero(exactMinutes);
  const language = currentLanguage();
  const phrase = cached(
    relativeTimeFormats,
    language,
    undefined,
    () => new Intl.RelativeTimeFormat(localeTags[language], { numeric: "auto" }),
  );
  if (Math.abs(minutes) < 60) return phrase.format(minutes, "minute");
  const hours = roundAwayFromZero(minutes / 60);
  if (Math.abs(hours) < 24) return phrase.format(hours, "hour");
  const days = roundAwayFromZero(hours / 24);
  if (Math.abs(days) < 7) return phrase.format(days, "day");
  return dateTimeFormat(olderThanAWeek).format(date);
}

/** Orders names the way people read them: case and accents aside, "name9" before "name10". */
export function compareText(
  a: string | null | undefined,
  b: string | null | undefined,
  options?: Intl.CollatorOptions,
): number {
  const language = currentLanguage();
  const merged: Intl.CollatorOptions = { sensitivity: "base", numeric: true, ...options };
  const collator = cached(collators, language, merged, () => new Intl.Collator(localeTags[language], merged));
  return collator.compare(a ?? "", b ?? "");
}

/** Lower-casing by the language's rules: in Turkish "I" becomes "ı" and "İ" becomes "i". */
export function lowerCaseText(text: string | null | undefined): string {
  return (text ?? "").toLocaleLowerCase(localeTags[currentLanguage()]);
}

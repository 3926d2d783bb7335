import { beforeEach, describe, expect, it } from "vitest";
import { useSettingsStore, type LocalePreference } from "../stores/useSettingsStore";
import { compareText, formatDate, formatNumber, formatRelativeTime, lowerCaseText } from "./format";

const useLanguage = (preference: LocalePreference) => useSettingsStore.getState().setLocalePreference(preference);

beforeEach(() => useSettingsStore.setState(useSettingsStore.getInitialState(), true));

// Local wall-clock times, so the expected calendar days hold in any time zone.
const now = new Date(2024, 2, 20, 12, 0, 0).getTime();
const secondsAgo = (seconds: number) => new Date(now - seconds * 1000);

describe("formatRelativeTime", () => {
  // A number is how many seconds ago the time was (negative: in the future).
  it.each<[LocalePreference, number | string | null, string]>([
    ["en", 30, "Just now"],
    ["tr", 30, "Az önce"],
    ["en", 59, "Just now"],
    ["en", 61, "1 minute ago"],
    ["en", 90, "2 minutes ago"],
    ["tr", 90, "2 dakika önce"],
    ["en", -90, "in 2 minutes"],
    ["en", 3 * 3600, "3 hours ago"],
    ["en", 24 * 3600, "yesterday"],
    ["tr", 24 * 3600, "dün"],
    ["en", 8 * 86400, "Mar 12"],
    ["tr", 8 * 86400, "12 Mar"],
    ["en", "not a date", "Just now"],
    ["en", null, "Just now"],
  ])("%s: %j reads %j", (preference, value, expected) => {
    useLanguage(preference);
    expect(formatRelativeTime(typeof value === "number" ? secondsAgo(value) : value, now)).toBe(expected);
  });
});

describe("formatDate and formatNumber", () => {
  it("follow the language, with no formatter left over from the other one", () => {
    const day = new Date(2024, 0, 5);
    useLanguage("tr");
    expect(formatDate(day)).toBe("05 Ocak 2024");
    expect(formatNumber(1234.5)).toBe("1.234,5");
    useLanguage("en");
    expect(formatDate(day)).toBe("January 05, 2024");
    expect(formatNumber(1234.5)).toBe("1,234.5");
  });

  it.each<[string | null | undefined, string]>([
    ["yesterday-ish", "yesterday-ish"],
    ["", ""],
    [null, ""],
    [undefined, ""],
  ])("shows %j, which is not a date, as %j", (value, expected) => {
    expect(formatDate(value)).toBe(expected);
  });
});

describe("compareText", () => {
  it.each<[LocalePreference, string, string, number]>([
    ["en", "ayşe", "AYŞE", 0],
    ["tr", "Çağrı", "çağrı", 0],
    ["en", "resume", "résumé", 0],
    ["en", "name9", "name10", -1],
    ["tr", "oda2", "oda10", -1],
    ["en", "beta", "alpha", 1],
  ])("%s: %s against %s is %d", (preference, a, b, expected) => {
    useLanguage(preference);
    expect(Math.sign(compareText(a, b))).toBe(expected);
  });

  it("sorts a list of names as people read them", () => {
    useLanguage("en");
    expect(["name10", "Name2", "name1", "NAME9"].sort(compareText)).toEqual(["name1", "Name2", "NAME9", "name10"]);
  });
});

describe("lowerCaseText", () => {
  it.each<[LocalePreference, string, string]>([
    ["tr", "I", "ı"],
    ["tr", "İ", "i"],
    ["tr", "IŞIK İZMİR", "ışık izmir"],
    ["en", "I", "i"],
  ])("%s lowers %s to %s", (preference, text, expected) => {
    useLanguage(preference);
    expect(lowerCaseText(text)).toBe(expected);
  });
});

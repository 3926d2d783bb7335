import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSettingsStore, type LocalePreference } from "../stores/useSettingsStore";
import { resolveLanguage } from "./language";
import { translate } from "./translate";

describe("resolveLanguage", () => {
  it.each<[LocalePreference, string | undefined, "tr" | "en"]>([
    ["system", "en-GB", "en"],
    ["system", "en", "en"],
    ["system", "  EN-us ", "en"],
    ["system", "de-DE", "tr"],
    ["system", "tr", "tr"],
    ["system", "", "tr"],
    ["system", undefined, "tr"],
    ["tr", "en-US", "tr"],
    ["en", "de-DE", "en"],
    ["en", undefined, "en"],
  ])("preference %s with platform %j gives %s", (preference, platform, expected) => {
    expect(resolveLanguage(preference, platform)).toBe(expected);
  });
});

describe("translate", () => {
  beforeEach(() => useSettingsStore.setState(useSettingsStore.getInitialState(), true));
  afterEach(() => vi.restoreAllMocks());

  it("reads the preference and the platform language at every call", () => {
    const platform = vi.spyOn(navigator, "language", "get").mockReturnValue("en-GB");
    expect(translate("connection.disconnectedTitle")).toBe("Connection lost");
    platform.mockReturnValue("de-DE");
    expect(translate("connection.disconnectedTitle")).toBe("Bağlantı kesildi");
    useSettingsStore.getState().setLocalePreference("en");
    expect(translate("connection.disconnectedTitle")).toBe("Connection lost");
    useSettingsStore.getState().setLocalePreference("tr");
    expect(translate("typing.two", { first: "Ada", second: "Can" })).toBe("Ada ve Can yazıyor...");
  });
});

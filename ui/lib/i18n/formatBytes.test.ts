import { beforeEach, describe, expect, it } from "vitest";
import { useSettingsStore } from "../stores/useSettingsStore";
import { formatBytes } from "./formatBytes";

describe("formatBytes", () => {
  beforeEach(() => useSettingsStore.getState().setLocalePreference("en"));

  it.each([
    [0, "0 B"],
    [-5, "0 B"],
    [Number.NaN, "0 B"],
    [Number.POSITIVE_INFINITY, "0 B"],
    [1, "1 B"],
    [1023, "1,023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1024 * 1024, "1.0 MB"],
    [5.25 * 1024 * 1024, "5.3 MB"],
    [1024 ** 3, "1.0 GB"],
    [3 * 1024 ** 4, "3,072.0 GB"],
  ])("%d bytes is %s in English", (count, text) => {
    expect(formatBytes(count)).toBe(text);
  });

  it.each([
    [1536 * 1024, "1,5 MB"],
    [1024, "1,0 KB"],
    [3 * 1024 ** 4, "3.072,0 GB"],
  ])("%d bytes is %s in Turkish, with its decimal comma", (count, text) => {
    useSettingsStore.getState().setLocalePreference("tr");
    expect(formatBytes(count)).toBe(text);
  });
});

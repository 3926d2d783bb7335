import { beforeEach, describe, expect, it } from "vitest";
import { useSettingsStore } from "../../stores/useSettingsStore";
import { fileSizeText } from "./fileSize";

describe("file size text", () => {
  beforeEach(() => useSettingsStore.getState().setLocalePreference("en"));

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [5_242_880, "5.0 MB"],
    [26_214_400, "25.0 MB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(fileSizeText(bytes)).toBe(text);
  });
});

import { beforeEach, describe, expect, it } from "vitest";
import { SETTINGS_STORAGE_KEY, defaultSettings, useSettingsStore } from "./useSettingsStore";

const store = () => useSettingsStore.getState();
const stored = () => JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) ?? "null");

beforeEach(() => {
  useSettingsStore.setState(useSettingsStore.getInitialState(), true);
  localStorage.clear();
});

describe("useSettingsStore", () => {
  it.each([
    [150.4, { u1: 150 }],
    [250, { u1: 200 }],
    [-3, { u1: 0 }],
    [100, undefined],
    [Number.NaN, undefined],
    [Number.POSITIVE_INFINITY, undefined],
    ["loud" as unknown as number, undefined],
  ])("setMemberVolume(%s) holds %j for the server", (volume, expected) => {
    store().setMemberVolume("s1", "u1", volume);
    expect(store().memberVolumesByServer.s1).toEqual(expected);
  });

  it("setMemberVolume back to 100 drops the user and then the empty server entry", () => {
    store().setMemberVolume("s1", "u1", 40);
    store().setMemberVolume("s1", "u2", 60);
    store().setMemberVolume("s1", "u1", 100);
    expect(store().memberVolumesByServer).toEqual({ s1: { u2: 60 } });
    store().setMemberVolume("s1", "u2", 100);
    expect(store().memberVolumesByServer).toEqual({});
  });

  it("setMemberLocallyMuted never lists a user twice and drops empty servers", () => {
    store().setMemberLocallyMuted("s1", "u1", true);
    const before = store();
    store().setMemberLocallyMuted("s1", "u1", true);
    expect(store()).toBe(before);
    store().setMemberLocallyMuted("s1", "u2", true);
    expect(store().localMutedUsersByServer).toEqual({ s1: ["u1", "u2"] });
    store().setMemberLocallyMuted("s1", "u1", false);
    store().setMemberLocallyMuted("s1", "u2", false);
    expect(store().localMutedUsersByServer).toEqual({});
  });

  it("persists every preference but the shortcut registration state as version 0", () => {
    store().setLocalePreference("en");
    store().setPushToTalkRegistrationState("error", "grab failed");
    const record = stored();
    expect(record.version).toBe(0);
    expect(record.state).toEqual({ ...defaultSettings, localePreference: "en" });
    expect(store().pushToTalkRegistrationError).toBe("grab failed");
  });

  it.each([
    ["a record of another version", { state: { localePreference: "en" }, version: 1 }, {}],
    ["a record with members missing", { state: { outputVolume: 70 }, version: 0 }, { outputVolume: 70 }],
    [
      "members of the wrong type next to good ones",
      { state: { localePreference: "fr", inputGain: "x", micDeviceId: "mic-2" }, version: 0 },
      { micDeviceId: "mic-2" },
    ],
    [
      "member volumes outside the range",
      { state: { memberVolumesByServer: { s1: { u1: 999, u2: 100, u3: "x" } } }, version: 0 },
      { memberVolumesByServer: { s1: { u1: 200 } } },
    ],
  ])("restores %s over the defaults", async (_name, record, expected) => {
    localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(record));
    await useSettingsStore.persist.rehydrate();
    const { localePreference, outputVolume, micDeviceId, inputGain, memberVolumesByServer } = store();
    expect({ localePreference, outputVolume, micDeviceId, inputGain, memberVolumesByServer }).toEqual({
      localePreference: "system",
      outputVolume: 100,
      micDeviceId: null,
      inputGain: 100,
      memberVolumesByServer: {},
      ...expected,
    });
  });

  it("starts from the defaults when the stored text is not JSON", async () => {
    localStorage.setItem(SETTINGS_STORAGE_KEY, "{not json");
    await useSettingsStore.persist.rehydrate();
    expect(store().localePreference).toBe("system");
    store().setLocalePreference("tr");
    expect(stored().state.localePreference).toBe("tr");
  });
});

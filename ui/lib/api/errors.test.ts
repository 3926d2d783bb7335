import { AxiosError } from "axios";
import { beforeEach, describe, expect, it } from "vitest";
import { useSettingsStore } from "../stores/useSettingsStore";
import { apiErrorPayload, describeApiError } from "./errors";

function answered(status: number, body: unknown): AxiosError {
  const response = { data: body, status, statusText: "", headers: {}, config: { headers: {} }, request: {} };
  return new AxiosError("failed", AxiosError.ERR_BAD_REQUEST, undefined, {}, response as never);
}
const noAnswer = new AxiosError("Network Error", AxiosError.ERR_NETWORK, undefined, {});

beforeEach(() => useSettingsStore.getState().setLocalePreference("system"));

describe("describeApiError", () => {
  it.each([
    ["en", "The username or password is incorrect."],
    ["tr", "Kullanıcı adı veya şifre hatalı."],
  ] as const)("gives a known service code its own text in %s", (language, text) => {
    useSettingsStore.getState().setLocalePreference(language);
    expect(describeApiError(answered(400, { code: "auth.invalid_credentials", message: "x" }))).toBe(text);
  });

  it.each([
    ["an unknown code", answered(400, { code: "auth.made_up" }), "Something went wrong."],
    ["a body without a code", answered(500, { message: "boom" }), "Something went wrong."],
    ["a body that is not JSON", answered(502, "<html>Bad gateway</html>"), "Something went wrong."],
    ["no answer at all", noAnswer, "The server could not be reached. Check your connection and try again."],
    ["a failed fetch", new TypeError("Failed to fetch"), "The server could not be reached. Check your connection and try again."],
    ["a plain error", new Error("bug"), "Something went wrong."],
  ])("%s gives the caller's fallback or the network text", (_name, error, text) => {
    useSettingsStore.getState().setLocalePreference("en");
    expect(describeApiError(error, "login.error.generic")).toBe(text);
  });

  it("falls back to the unexpected-error text by default", () => {
    useSettingsStore.getState().setLocalePreference("en");
    expect(describeApiError(new Error("bug"))).toBe("An unexpected error occurred.");
  });
});

describe("apiErrorPayload", () => {
  it.each([
    [answered(409, { code: "invites.already_member", message: "m", metadata: { n: 1 } }), { code: "invites.already_member", message: "m", metadata: { n: 1 } }],
    [answered(400, { code: 7, metadata: [1] }), {}],
    [answered(400, ["code"]), null],
    [noAnswer, null],
    [new Error("x"), null],
  ])("reads %#", (error, payload) => {
    expect(apiErrorPayload(error)).toEqual(payload);
  });
});

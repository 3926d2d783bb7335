import { beforeEach, describe, expect, it } from "vitest";
import { installFakeTransport } from "../../lib/api/testSupport";
import type { AuthResult } from "../../lib/records";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { useSettingsStore } from "../../lib/stores/useSettingsStore";
import { useToastStore } from "../../lib/stores/useToastStore";
import { exchangeHandoffCode, handledHandoffCodes } from "./handoff";

const result: AuthResult = {
  accessToken: "access",
  refreshToken: "refresh",
  user: {
    id: "u1",
    username: "ada",
    displayName: "Ada",
    email: "ada@example.test",
    avatarUrl: null,
    status: "online",
    isPlatformAdmin: false,
    allowDirectMessagesFromNonFriends: true,
  },
};

beforeEach(() => {
  handledHandoffCodes.clear();
  useAuthStore.setState({ user: null, isAuthenticated: false });
  useToastStore.setState({ toasts: [] });
  useSettingsStore.getState().setLocalePreference("en");
});

describe("exchangeHandoffCode", () => {
  it("exchanges a code delivered twice at once only once", async () => {
    const transport = installFakeTransport({ "POST /auth/handoff/exchange": () => ({ status: 200, body: result }) });
    const signedIn = await Promise.all([exchangeHandoffCode("code-1"), exchangeHandoffCode("code-1")]);
    expect(signedIn).toEqual([true, false]);
    expect(transport.count("POST", "/auth/handoff/exchange")).toBe(1);
    expect(transport.seen[0]!.body).toEqual({ code: "code-1" });
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
  });

  it.each([
    ["an invalid code", { status: 400, body: { code: "auth.handoff_code_invalid" } }, "The handoff link is invalid or has expired."],
    ["an unknown failure", { status: 500, body: {} }, "Desktop session handoff could not be completed"],
  ] as const)("after %s shows a toast and lets the code be tried again", async (_name, reply, text) => {
    const transport = installFakeTransport({ "POST /auth/handoff/exchange": () => reply });
    await exchangeHandoffCode("code-2");
    expect(useToastStore.getState().toasts.map((t) => [t.type, t.message])).toEqual([["error", text]]);
    await exchangeHandoffCode("code-2");
    expect(transport.count("POST", "/auth/handoff/exchange")).toBe(2);
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeTransport } from "../api/testSupport";
import type { AuthResult } from "../records";
import { useAuthStore } from "../stores/useAuthStore";
import { useSettingsStore } from "../stores/useSettingsStore";
import { useToastStore } from "../stores/useToastStore";
import { exchangeHandoffCode, handledHandoffCodes } from "./handoff";
import { installInviteIntake } from "./sessionHooks";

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
afterEach(() => installInviteIntake(null));

describe("exchangeHandoffCode", () => {
  it("exchanges a code delivered twice at once only once, then opens the invite", async () => {
    const transport = installFakeTransport({ "POST /auth/handoff/exchange": () => ({ status: 200, body: result }) });
    const intake = vi.fn(async () => {});
    installInviteIntake(intake);
    await Promise.all([exchangeHandoffCode("code-1", "inv-9"), exchangeHandoffCode("code-1", "inv-9")]);
    expect(transport.count("POST", "/auth/handoff/exchange")).toBe(1);
    expect(transport.seen[0]!.body).toEqual({ code: "code-1" });
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
    expect(intake).toHaveBeenCalledExactlyOnceWith("inv-9");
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

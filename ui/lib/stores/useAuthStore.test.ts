import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installRealtimeControl } from "../api/realtimeControl";
import type { CurrentUser } from "../records";
import { channelMessage } from "./testFixtures";
import { useAuthStore } from "./useAuthStore";
import { useMessageStore } from "./useMessageStore";
import { usePresenceStore } from "./usePresenceStore";
import { useSettingsStore } from "./useSettingsStore";
import { useVoiceStore } from "./useVoiceStore";
import { useWorkspaceStore } from "./useWorkspaceStore";

const user: CurrentUser = {
  id: "u1",
  username: "ada",
  displayName: "Ada",
  email: "ada@example.test",
  avatarUrl: null,
  status: "online",
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};
const auth = () => useAuthStore.getState();

beforeEach(() => useAuthStore.setState({ user: null, isAuthenticated: false }));
afterEach(() => {
  installRealtimeControl(null);
});

describe("useAuthStore", () => {
  it("setAuth stores the session and signs in; initFromStorage restores it", async () => {
    await auth().setAuth(user, "access-1", "refresh-1");
    expect([localStorage.getItem("accessToken"), localStorage.getItem("refreshToken")]).toEqual(["access-1", "refresh-1"]);
    expect(JSON.parse(localStorage.getItem("user")!)).toEqual(user);
    useAuthStore.setState({ user: null, isAuthenticated: false });
    await auth().initFromStorage();
    expect(auth()).toMatchObject({ isAuthenticated: true, user });
  });

  it.each([
    ["no access token", { user: JSON.stringify(user) }],
    ["no user", { accessToken: "a" }],
    ["a user that is not JSON", { accessToken: "a", user: "{oops" }],
    ["a user that is not an object", { accessToken: "a", user: "42" }],
  ])("initFromStorage stays signed out with %s", async (_name, items) => {
    for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
    await auth().initFromStorage();
    expect(auth().isAuthenticated).toBe(false);
  });

  it("initFromStorage fills the defaults of a partial stored user", async () => {
    localStorage.setItem("accessToken", "a");
    localStorage.setItem("user", JSON.stringify({ id: "u1", username: "ada", status: null }));
    await auth().initFromStorage();
    expect(auth().user).toMatchObject({ displayName: "", status: "offline", allowDirectMessagesFromNonFriends: true });
  });

  it("updateUser merges and persists, and does nothing while signed out", async () => {
    auth().updateUser({ displayName: "Nobody" });
    expect(localStorage.getItem("user")).toBeNull();
    await auth().setAuth(user, "a", "r");
    auth().updateUser({ status: "dnd" });
    expect(JSON.parse(localStorage.getItem("user")!).status).toBe("dnd");
    expect(auth().user!.displayName).toBe("Ada");
  });

  it("logout stops realtime before the stored session goes, then resets the session stores", async () => {
    const steps: string[] = [];
    installRealtimeControl({
      stop: async () => {
        steps.push(`realtime:${localStorage.getItem("accessToken")}`);
      },
      restart: vi.fn(),
    });
    await auth().setAuth(user, "a", "r");
    sessionStorage.setItem("quorvel.voice.resume", "{}");
    useSettingsStore.getState().setLocalePreference("en");
    useSettingsStore.getState().setMicDeviceId("mic-2");
    usePresenceStore.getState().setPreference("idle");
    useVoiceStore.getState().setActiveChannel("v1");
    useVoiceStore.getState().setChannelParticipantsSnapshot(["v1"], {});
    useMessageStore.getState().appendMessage(channelMessage("m1"));
    useWorkspaceStore.getState().setActiveWorkspace("friends");

    await auth().logout();

    expect(steps).toEqual(["realtime:a"]);
    expect([localStorage.getItem("accessToken"), localStorage.getItem("refreshToken"), localStorage.getItem("user")]).toEqual([null, null, null]);
    expect(sessionStorage.getItem("quorvel.voice.resume")).toBeNull();
    expect([usePresenceStore.getState().preference, localStorage.getItem("presencePreference")]).toEqual(["online", null]);
    expect(useVoiceStore.getState().channelParticipants).toEqual({});
    expect(useMessageStore.getState().messages).toEqual({});
    expect(useWorkspaceStore.getState().activeWorkspace).toBe("server");
    expect(useSettingsStore.getState()).toMatchObject({ localePreference: "en", micDeviceId: "mic-2" });
    expect(auth()).toMatchObject({ user: null, isAuthenticated: false });
  });

  it("logout still completes when stopping realtime fails", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    installRealtimeControl({
      stop: async () => {
        throw new Error("socket gone");
      },
      restart: vi.fn(),
    });
    await auth().setAuth(user, "a", "r");
    await auth().logout();
    expect(auth().isAuthenticated).toBe(false);
  });
});

import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeTransport, type Route } from "../lib/api/testSupport";
import { setHubLinkFactory, stopSignalR } from "../lib/realtime/hub";
import { fakeLinkFactory } from "../lib/realtime/fakeLink";
import { handledHandoffCodes } from "../features/session";
import { useAuthStore } from "../lib/stores/useAuthStore";
import { usePresenceStore } from "../lib/stores/usePresenceStore";
import { useRealtimeStore } from "../lib/stores/useRealtimeStore";
import { useServerStore } from "../lib/stores/useServerStore";
import { useSettingsStore } from "../lib/stores/useSettingsStore";
import { App } from "./App";
import { handledInviteCodes, useInviteIntakeStore } from "./inviteIntake";
import type { LiveConnection } from "./liveConnection";
import { installFakeHost, openedServerRoutes, serverRecord } from "./testHost";

const empty = (): ReturnType<Route> => ({ status: 200, body: [] });
const bootRoutes = (servers: Route = empty): Record<string, Route> => ({
  "GET /servers": servers,
  "GET /notifications": empty,
  "GET /notifications/unread-count": () => ({ status: 200, body: { count: 0 } }),
  "GET /notifications/channel-tag-counts": () => ({ status: 200, body: {} }),
  "GET /friends": () => ({ status: 200, body: { friends: [], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] } }),
  "GET /conversations": empty,
  ...["s1", "s2", "s9"].reduce((routes, id) => ({ ...routes, ...openedServerRoutes(serverRecord({ id })) }), {}),
});

/** The workspace's own connection; opening a server still reaches the hub, which gets a fake link. */
const fakeLive = (over: Partial<LiveConnection> = {}): LiveConnection => ({
  start: vi.fn(async () => {}),
  stop: vi.fn(async () => {}),
  restart: vi.fn(async () => {}),
  ...over,
});
let live: LiveConnection;

function storeSession(name = "Ada") {
  localStorage.setItem("accessToken", "stored-access");
  localStorage.setItem("refreshToken", "stored-refresh");
  localStorage.setItem("user", JSON.stringify({ id: "u1", username: name.toLowerCase(), displayName: name }));
}

beforeEach(() => {
  useAuthStore.setState({ user: null, isAuthenticated: false });
  useRealtimeStore.getState().reset();
  useServerStore.getState().reset();
  usePresenceStore.getState().reset();
  useSettingsStore.getState().setLocalePreference("en");
  useInviteIntakeStore.setState({ pendingInviteCode: null });
  handledInviteCodes.clear();
  handledHandoffCodes.clear();
  window.history.replaceState(null, "", "/");
  live = fakeLive();
  setHubLinkFactory(fakeLinkFactory().factory);
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(async () => {
  await stopSignalR();
  setHubLinkFactory(null);
});

describe("App in a browser", () => {
  it("marks the document ready and shows the sign-in view without a stored session", async () => {
    installFakeTransport({});
    render(<App live={live} />);
    expect(document.documentElement.dataset.ready).toBe("true");
    expect(await screen.findByRole("heading", { name: "Return to chat" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Kapat" })).toBeNull();
  });

  it("boots the workspace, opens the first server and starts live updates", async () => {
    storeSession();
    const started = vi.fn(async () => useRealtimeStore.getState().setStatus("connected"));
    live = fakeLive({ start: started });
    installFakeTransport(bootRoutes(() => ({ status: 200, body: [serverRecord({ id: "s1" }), serverRecord({ id: "s2" })] })));
    render(<App live={live} />);
    expect(await screen.findByRole("heading", { name: "Ada" })).toBeTruthy();
    await waitFor(() => expect(useServerStore.getState().activeServerId).toBe("s1"));
    expect(started).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(screen.queryByRole("heading", { name: "Preparing the control layer" })).toBeNull());
    expect(screen.queryByText("Connection lost")).toBeNull();
  });

  it("without the server list the hub stays stopped until Reconnect, and sign-out returns to the sign-in view", async () => {
    storeSession();
    const started = vi.fn();
    const restarted = vi.fn(async () => useRealtimeStore.getState().setStatus("connecting"));
    live = fakeLive({ start: started, restart: restarted });
    installFakeTransport(bootRoutes(() => ({ status: 503, body: {} })));
    const user = userEvent.setup();
    render(<App live={live} />);
    const reconnect = await screen.findByRole("button", { name: "Reconnect" });
    expect(screen.getByText("Connection lost")).toBeTruthy();
    expect(started).not.toHaveBeenCalled();

    await user.click(reconnect);
    expect(restarted).toHaveBeenCalledTimes(1);
    expect(screen.getByText("Reconnecting")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Connecting..." }) as HTMLButtonElement).disabled).toBe(true);
    act(() => useRealtimeStore.getState().setStatus("connected"));
    expect(screen.queryByText("Reconnecting")).toBeNull();

    await user.click(screen.getByRole("button", { name: "Çıkış yap" }));
    expect(await screen.findByRole("heading", { name: "Return to chat" })).toBeTruthy();
    expect(localStorage.getItem("accessToken")).toBeNull();
  });

  it("takes an invite from the page address while signed out and joins it after sign-in", async () => {
    window.history.replaceState(null, "", "/?invite=%20JOIN1%20&tab=x");
    const transport = installFakeTransport({
      ...bootRoutes(),
      "POST /invites/JOIN1/join": () => ({ status: 200, body: serverRecord({ id: "s9" }) }),
    });
    render(<App live={live} />);
    await screen.findByRole("heading", { name: "Return to chat" });
    expect(window.location.search).toBe("?tab=x");
    expect(useInviteIntakeStore.getState().pendingInviteCode).toBe("JOIN1");
    expect(transport.count("POST", "/invites/JOIN1/join")).toBe(0);

    await act(() => useAuthStore.getState().setAuth({ id: "u1", username: "ada", displayName: "Ada" } as never, "a", "r"));
    await waitFor(() => expect(useServerStore.getState().activeServerId).toBe("s9"));
    expect(transport.count("POST", "/invites/JOIN1/join")).toBe(1);
    expect(useInviteIntakeStore.getState().pendingInviteCode).toBeNull();
  });
});

describe("App inside the desktop host", () => {
  it("holds the app behind the update check, then mirrors sign-in and presence into the tray", async () => {
    const transport = installFakeTransport({
      ...bootRoutes(),
      "PATCH /users/me": (request) => ({ status: 200, body: { id: "u1", username: "ada", ...(request.body as object) } }),
    });
    let answerCheck: (value: null) => void = () => {};
    const host = installFakeHost({
      check_for_app_update: () => new Promise((resolve) => (answerCheck = resolve)),
      sync_tray_menu_state: () => null,
      "plugin:deep-link|get_current": () => null,
      "plugin:window|is_maximized": () => false,
    });
    render(<App live={live} />);
    expect(await screen.findByRole("heading", { name: "Preparing Quorvel" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Skip and continue to the app" })).toBeTruthy();
    expect(screen.queryByRole("heading", { name: "Return to chat" })).toBeNull();
    expect(screen.getByRole("button", { name: "Küçült" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Büyüt" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Kapat" })).toBeTruthy();

    await act(async () => answerCheck(null));
    expect(await screen.findByRole("heading", { name: "Return to chat" })).toBeTruthy();
    const syncs = () => host.calls.filter((c) => c.command === "sync_tray_menu_state").map((c) => c.args);
    expect(syncs().at(-1)).toEqual({ isAuthenticated: false, presencePreference: "online" });

    await act(() => useAuthStore.getState().setAuth({ id: "u1", username: "ada", displayName: "Ada" } as never, "a", "r"));
    await waitFor(() => expect(syncs().at(-1)).toEqual({ isAuthenticated: true, presencePreference: "online" }));

    // A chosen presence is published as such only while live updates flow.
    act(() => useRealtimeStore.getState().setStatus("connected"));
    act(() => host.emit("quorvel://tray-action", { kind: "setPresence", presence: "dnd" }));
    await waitFor(() => expect(syncs().at(-1)).toEqual({ isAuthenticated: true, presencePreference: "dnd" }));
    act(() => host.emit("quorvel://tray-action", { kind: "setPresence", presence: "busy" }));
    act(() => host.emit("quorvel://tray-action", { kind: "wave" }));
    expect(usePresenceStore.getState().preference).toBe("dnd");
    expect(transport.seen.filter((r) => r.method === "PATCH").map((r) => r.body)).toEqual([{ status: "dnd" }]);

    act(() => host.emit("quorvel://tray-action", { kind: "logout", presence: null }));
    await waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(false));
    await waitFor(() => expect(syncs().at(-1)).toEqual({ isAuthenticated: false, presencePreference: "online" }));
  });

  it("follows desktop links: the start-up link and later deliveries, each invite once", async () => {
    storeSession();
    const transport = installFakeTransport({
      ...bootRoutes(),
      "POST /invites/FIRST/join": () => ({ status: 200, body: serverRecord({ id: "s1" }) }),
      "POST /invites/NEXT/join": () => ({ status: 200, body: serverRecord({ id: "s2" }) }),
    });
    const host = installFakeHost({
      check_for_app_update: () => null,
      sync_tray_menu_state: () => null,
      "plugin:deep-link|get_current": () => ["quorvel://elsewhere", "quorvel://invite/FIRST"],
      "plugin:window|is_maximized": () => true,
    });
    render(<App live={live} />);
    await waitFor(() => expect(transport.count("POST", "/invites/FIRST/join")).toBe(1));
    expect(await screen.findByRole("button", { name: "Eski boyuta getir" })).toBeTruthy();

    act(() => host.emit("deep-link://new-url", ["quorvel://invite//NEXT"]));
    act(() => host.emit("deep-link://new-url", ["quorvel://invite/NEXT"]));
    await waitFor(() => expect(useServerStore.getState().activeServerId).toBe("s2"));
    expect(transport.count("POST", "/invites/NEXT/join")).toBe(1);
    // Both opened servers finish loading before the page goes.
    await waitFor(() => expect(["s1", "s2"].map((id) => transport.count("GET", `/servers/${id}/voice-state`))).toEqual([1, 1]));
  });

  it("reports desktop links that could not be set up", async () => {
    installFakeTransport({});
    vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeHost({ check_for_app_update: () => null, sync_tray_menu_state: () => null });
    render(<App live={live} />);
    expect(await screen.findByText("Desktop links could not be initialized. Try reopening the app.")).toBeTruthy();
  });
});

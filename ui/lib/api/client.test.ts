import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi, type Mock } from "vitest";
import { AxiosHeaders, type AxiosAdapter } from "axios";
import type { LocalePreference } from "../stores/useSettingsStore";
import type { AuthResult, CurrentUser } from "../records";
import { useSettingsStore } from "../stores/useSettingsStore";
import { useAuthStore } from "../stores/useAuthStore";
import { api } from "./client";
import { setPageReloader } from "./pageReload";
import { installRealtimeControl } from "./realtimeControl";
import { serverApi } from "./serverApi";
import { inviteApi } from "./userApi";
import { authorizedFetch, bareClient, getValidAccessToken } from "./session";
import { fakeJwt, installFakeTransport, nowSeconds, type Route } from "./testSupport";

const user: CurrentUser = {
  id: "11111111-1111-1111-1111-111111111111",
  username: "ada",
  displayName: "Ada",
  email: "ada@example.test",
  avatarUrl: null,
  status: "online",
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};

const tokenFor = (secondsLeft: number, tag = "t") => fakeJwt({ exp: nowSeconds() + secondsLeft, tag });
const renewed: AuthResult = { accessToken: tokenFor(900, "new"), refreshToken: "refresh-2", user: { ...user, displayName: "Ada R." } };

function storeSessionItems(accessToken: string | null, refreshToken: string | null = "refresh-1") {
  if (accessToken) localStorage.setItem("accessToken", accessToken);
  if (refreshToken) localStorage.setItem("refreshToken", refreshToken);
  localStorage.setItem("user", JSON.stringify(user));
  sessionStorage.setItem("quorvel.voice.resume", JSON.stringify({ channelId: "v1" }));
}

const refreshOk: Route = () => ({ status: 200, body: renewed });
const refreshRejected: Route = () => ({ status: 401, body: { code: "auth.refresh_token_invalid" } });
const echoAuth: Route = (r) => ({ status: 200, body: { auth: r.authorization } });

/** Resolves true when the promise has not settled once every pending job has run. */
async function staysPending(promise: Promise<unknown>): Promise<boolean> {
  let settled = false;
  promise.then(
    () => (settled = true),
    () => (settled = true),
  );
  await new Promise((resolve) => setTimeout(resolve, 0));
  return !settled;
}

let reload: Mock<() => void>;
let realtime: { stop: Mock<() => Promise<void>>; restart: Mock<() => Promise<void>> };

beforeEach(() => {
  reload = vi.fn<() => void>();
  setPageReloader(reload);
  realtime = { stop: vi.fn(async () => {}), restart: vi.fn(async () => {}) };
  installRealtimeControl(realtime);
  useAuthStore.setState({ user: null, isAuthenticated: false });
});
afterEach(() => {
  installRealtimeControl(null);
  vi.unstubAllGlobals();
});

const sessionItemsGone = () => ({
  accessToken: localStorage.getItem("accessToken"),
  refreshToken: localStorage.getItem("refreshToken"),
  user: localStorage.getItem("user"),
  voiceResume: sessionStorage.getItem("quorvel.voice.resume"),
});

describe("request authorisation", () => {
  it("sends no bearer without a stored access token, even with a refresh token", async () => {
    storeSessionItems(null);
    const transport = installFakeTransport({ "GET /servers": echoAuth });
    await api.get("/servers");
    expect(transport.seen.map((r) => [r.path, r.authorization])).toEqual([["/servers", null]]);
  });

  it.each([["  \n "], [""]])("treats a blank stored token %j as absent", async (blank) => {
    localStorage.setItem("accessToken", blank);
    const transport = installFakeTransport({ "GET /servers": echoAuth });
    await api.get("/servers");
    expect(transport.seen[0]!.authorization).toBeNull();
  });

  it("uses a token without a readable expiry as it is", async () => {
    storeSessionItems("opaque-token");
    const transport = installFakeTransport({ "GET /servers": echoAuth });
    await api.get("/servers");
    expect(transport.seen[0]!.authorization).toBe("Bearer opaque-token");
  });

  it("ten requests near expiry share one refresh and all carry the new token", async () => {
    storeSessionItems(tokenFor(30));
    realtime.restart.mockClear();
    const transport = installFakeTransport({ "POST /auth/refresh": refreshOk, "GET /servers": echoAuth });
    await Promise.all(Array.from({ length: 10 }, () => api.get("/servers")));
    expect(transport.count("POST", "/auth/refresh")).toBe(1);
    expect(transport.seen.find((r) => r.path === "/auth/refresh")).toMatchObject({ authorization: null, body: { token: "refresh-1" } });
    const sent = transport.seen.filter((r) => r.path === "/servers").map((r) => r.authorization);
    expect(sent).toEqual(Array(10).fill(`Bearer ${renewed.accessToken}`));
    expect(localStorage.getItem("refreshToken")).toBe("refresh-2");
    expect(useAuthStore.getState()).toMatchObject({ isAuthenticated: true, user: { displayName: "Ada R." } });
    expect(realtime.restart).not.toHaveBeenCalled();
  });

  it("a caller joining a running refresh with a restart request gets one realtime restart", async () => {
    storeSessionItems(tokenFor(10));
    installFakeTransport({ "POST /auth/refresh": refreshOk });
    const first = getValidAccessToken();
    const second = getValidAccessToken({ restartRealtime: true });
    expect(await Promise.all([first, second])).toEqual([renewed.accessToken, renewed.accessToken]);
    expect(realtime.restart).toHaveBeenCalledTimes(1);
  });
});

describe("realtime restart after a renewal", () => {
  it("a restart that asks for a fresh token itself does not wait on the renewal that started it", async () => {
    const shortLived: AuthResult = { ...renewed, accessToken: tokenFor(5, "short") };
    storeSessionItems(tokenFor(900));
    const transport = installFakeTransport({
      "POST /auth/refresh": () => ({ status: 200, body: shortLived }),
      "GET /servers": (r) => (r.authorization === `Bearer ${shortLived.accessToken}` ? { status: 200, body: [] } : { status: 401 }),
    });
    installRealtimeControl({
      stop: async () => {},
      restart: async () => {
        await getValidAccessToken({ minValiditySeconds: 60 });
      },
    });
    await expect(api.get("/servers")).resolves.toMatchObject({ status: 200 });
    expect(transport.count("POST", "/auth/refresh")).toBe(2);
  });
});

describe("401 and 403 answers", () => {
  it("retries a 401 once after a refresh, and lets a second 401 reach the caller", async () => {
    storeSessionItems(tokenFor(900, "old"));
    let calls = 0;
    const transport = installFakeTransport({
      "POST /auth/refresh": refreshOk,
      "GET /servers": (r) => {
        calls++;
        return calls === 1 ? { status: 401 } : { status: 401, body: { seen: r.authorization } };
      },
    });
    await expect(api.get("/servers")).rejects.toMatchObject({ response: { status: 401 } });
    expect(transport.seen.map((r) => r.path)).toEqual(["/servers", "/auth/refresh", "/servers"]);
    expect(transport.seen[2]!.authorization).toBe(`Bearer ${renewed.accessToken}`);
    expect(realtime.restart).toHaveBeenCalledTimes(1);
    expect(reload).not.toHaveBeenCalled();
  });

  it("a retried request keeps its method, path and body", async () => {
    storeSessionItems(tokenFor(900));
    let calls = 0;
    const transport = installFakeTransport({
      "POST /auth/refresh": refreshOk,
      "POST /servers": () => (++calls === 1 ? { status: 401 } : { status: 201, body: { id: "s1" } }),
    });
    await expect(serverApi.create("Guild")).resolves.toEqual({ id: "s1" });
    const posts = transport.seen.filter((r) => r.path === "/servers");
    expect(posts.map((r) => r.body)).toEqual([{ name: "Guild" }, { name: "Guild" }]);
  });

  it("a failed refresh after a 401 signs out: storage cleared, page reloaded, caller left waiting", async () => {
    storeSessionItems(tokenFor(900));
    installFakeTransport({ "POST /auth/refresh": refreshRejected, "GET /servers": () => ({ status: 401 }) });
    const request = api.get("/servers");
    expect(await staysPending(request)).toBe(true);
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(realtime.stop).toHaveBeenCalled();
    expect(sessionItemsGone()).toEqual({ accessToken: null, refreshToken: null, user: null, voiceResume: null });
  });

  it("a session whose token cannot be renewed before sending still ends at the 401", async () => {
    storeSessionItems(tokenFor(10));
    const transport = installFakeTransport({ "POST /auth/refresh": refreshRejected, "GET /servers": () => ({ status: 401 }) });
    expect(await staysPending(api.get("/servers"))).toBe(true);
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(transport.seen.map((r) => [r.path, r.authorization])).toEqual([
      ["/auth/refresh", null],
      ["/servers", null],
      ["/auth/refresh", null],
    ]);
    expect(sessionItemsGone()).toEqual({ accessToken: null, refreshToken: null, user: null, voiceResume: null });
  });

  it("a 401 on a request sent without a session is the caller's to handle", async () => {
    const transport = installFakeTransport({ "POST /auth/login": () => ({ status: 401, body: { code: "auth.invalid_credentials" } }) });
    await expect(api.post("/auth/login", { identifier: "a", password: "b" })).rejects.toMatchObject({ response: { status: 401 } });
    expect(transport.count("POST", "/auth/refresh")).toBe(0);
    expect(reload).not.toHaveBeenCalled();
  });

  it.each([
    ["platform-wide", "This account is restricted platform-wide.", true],
    ["platform genelinde", "Bu hesap platform genelinde kısıtlandı.", true],
    ["another message", "You do not have permission for this action.", false],
    ["no message", undefined, false],
  ])("a 403 with %s", async (_name, message, signsOut) => {
    storeSessionItems(tokenFor(900));
    installFakeTransport({ "GET /servers": () => ({ status: 403, body: { code: "x", message } }) });
    await expect(api.get("/servers")).rejects.toMatchObject({ response: { status: 403 } });
    expect(reload).toHaveBeenCalledTimes(signsOut ? 1 : 0);
    expect(localStorage.getItem("accessToken") === null).toBe(signsOut);
    expect(realtime.stop).toHaveBeenCalledTimes(signsOut ? 1 : 0);
  });
});

describe("API objects", () => {
  it("asks for the first member directory page with limit 120 and no cursor", async () => {
    const transport = installFakeTransport({ "GET /servers/s1/members/directory": () => ({ status: 200, body: { members: [], nextCursor: null } }) });
    await serverApi.getMemberDirectoryPage("s1");
    await serverApi.getMemberDirectoryPage("s1", "c2");
    expect(transport.seen.map((r) => r.params)).toEqual([{ limit: 120 }, { limit: 120, cursor: "c2" }]);
  });

  it("keeps a path parameter inside its own segment", async () => {
    const transport = installFakeTransport({ "GET /invites/..%2Fservers%3Fx%3D1": () => ({ status: 404 }) });
    await expect(inviteApi.get("../servers?x=1")).rejects.toMatchObject({ response: { status: 404 } });
    expect(transport.unhandled).toEqual([]);
  });
});

describe("authorizedFetch", () => {
  it("sends nothing without a token", async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal("fetch", fetchMock);
    expect(await authorizedFetch("http://127.0.0.1:1/api/friends")).toBeNull();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("after a 401 forces one refresh and repeats the request with the new token", async () => {
    storeSessionItems(tokenFor(900, "old"));
    installFakeTransport({ "POST /auth/refresh": refreshOk });
    const fetchMock = vi.fn(async (_url: string, init: RequestInit) =>
      new Response(null, { status: new Headers(init.headers).get("Authorization")?.includes(renewed.accessToken) ? 200 : 401 }),
    );
    vi.stubGlobal("fetch", fetchMock);
    const response = await authorizedFetch("http://127.0.0.1:1/api/friends", { headers: { "Content-Type": "application/json" } });
    expect(response?.status).toBe(200);
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(new Headers(fetchMock.mock.calls[1]![1].headers).get("Content-Type")).toBe("application/json");
  });

  it("gives the 401 back when no new token can be had, without signing out", async () => {
    storeSessionItems(tokenFor(900));
    installFakeTransport({ "POST /auth/refresh": refreshRejected });
    vi.stubGlobal("fetch", vi.fn(async () => new Response(null, { status: 401 })));
    expect((await authorizedFetch("http://127.0.0.1:1/api/friends"))?.status).toBe(401);
    expect(reload).not.toHaveBeenCalled();
  });
});

describe("request language", () => {
  /** Answers every request of `client` with 200 and keeps the language each one asked for. */
  function recordLanguages(client: typeof api): (string | null)[] {
    const seen: (string | null)[] = [];
    const previous = client.defaults.adapter;
    const adapter: AxiosAdapter = async (config) => {
      seen.push(AxiosHeaders.from(config.headers).get("Accept-Language")?.toString() ?? null);
      return { data: {}, status: 200, statusText: "OK", headers: {}, config, request: {} };
    };
    client.defaults.adapter = adapter;
    onTestFinished(() => {
      client.defaults.adapter = previous;
    });
    return seen;
  }

  afterEach(() => {
    vi.restoreAllMocks();
    useSettingsStore.setState({ localePreference: "system" });
  });

  it.each<[LocalePreference, string, string]>([
    ["tr", "en-US", "tr"],
    ["en", "tr-TR", "en"],
    ["system", "en-GB", "en"],
    ["system", "de-DE", "tr"],
    ["system", "", "tr"],
  ])("preference %s on a %j platform asks for %s on every client", async (preference, platform, expected) => {
    useSettingsStore.setState({ localePreference: preference });
    vi.spyOn(navigator, "language", "get").mockReturnValue(platform);
    storeSessionItems(tokenFor(900));
    const fromApi = recordLanguages(api);
    await api.get("/servers");
    await api.get("/legal/catalog");
    const fromRefresh = recordLanguages(bareClient);
    await bareClient.post("http://127.0.0.1:1/api/auth/refresh", { token: "refresh-1" });
    const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => new Response(null, { status: 200 }));
    vi.stubGlobal("fetch", fetchMock);
    await authorizedFetch("http://127.0.0.1:1/api/friends", { headers: { "Content-Type": "application/json" } });
    const fetched = fetchMock.mock.calls.map(([, init]) => new Headers(init.headers).get("Accept-Language"));
    expect([...fromApi, ...fromRefresh, ...fetched]).toEqual([expected, expected, expected, expected]);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeTransport } from "../api/testSupport";
import { writeStoredUser } from "../api/persistedSession";
import type { CurrentUser } from "../records";
import { useAuthStore } from "../stores/useAuthStore";
import { usePresenceStore } from "../stores/usePresenceStore";
import { useRealtimeStore } from "../stores/useRealtimeStore";
import { useServerStore } from "../stores/useServerStore";
import { member } from "../stores/testFixtures";
import { fakeLinkFactory } from "./fakeLink";
import {
  groupState,
  joinChannel,
  joinConversation,
  joinServer,
  leaveChannel,
  leaveServer,
  onResumed,
  PING_INTERVAL_MS,
  restartSignalR,
  sendTyping,
  setHubLinkFactory,
  startSignalR,
  stopSignalR,
} from "./hub";

const me: CurrentUser = {
  id: "me",
  username: "me",
  displayName: "Me",
  email: "me@example.com",
  avatarUrl: null,
  status: "online",
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};

let fake: ReturnType<typeof fakeLinkFactory>;
let presencePushes: unknown[];

const unauthorized = () => new Error("Failed to complete negotiation with the server: Error: Unauthorized: Status code '401'");
const status = () => useRealtimeStore.getState().status;
const ownStatus = () => useServerStore.getState().members.s1?.find((m) => m.userId === "me")?.status;

beforeEach(() => {
  fake = fakeLinkFactory();
  setHubLinkFactory(fake.factory);
  localStorage.setItem("accessToken", "access");
  localStorage.setItem("refreshToken", "refresh");
  writeStoredUser(me);
  useServerStore.getState().setMembers("s1", [member("me"), member("bob")]);
  presencePushes = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      if (url.endsWith("/api/users/me") && init.method === "PATCH") {
        presencePushes.push(JSON.parse(String(init.body)));
        return new Response("{}", { status: 200 });
      }
      throw new Error(`unexpected request ${init.method ?? "GET"} ${url}`);
    }),
  );
});

afterEach(async () => {
  await stopSignalR();
  setHubLinkFactory(null);
  useRealtimeStore.getState().reset();
  useServerStore.getState().reset();
  usePresenceStore.getState().reset();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("starting", () => {
  it("connects, measures latency, sends the presence preference and joins the wanted groups", async () => {
    usePresenceStore.getState().setPreference("dnd");
    await joinServer("s1");
    const link = fake.latest();
    expect(status()).toBe("connected");
    expect(link.invocations).toEqual(["Ping", "JoinServer s1"]);
    expect(presencePushes).toEqual([{ status: "dnd" }]);
    expect(ownStatus()).toBe("dnd");
    expect(useRealtimeStore.getState().latencyMs).toBeGreaterThanOrEqual(0);
  });

  it("shares one start between concurrent callers", async () => {
    await Promise.all([startSignalR(), startSignalR(), joinChannel("c1")]);
    expect(fake.links).toHaveLength(1);
    expect(fake.latest().invocations.filter((i) => i === "JoinChannel c1")).toHaveLength(1);
  });

  it("stays disconnected without a token", async () => {
    localStorage.removeItem("accessToken");
    await startSignalR();
    expect(fake.links).toHaveLength(0);
    expect(status()).toBe("disconnected");
  });

  it.each([
    { label: "an expired refresh token", failures: [unauthorized()], refresh: 401, final: "disconnected", starts: 1 },
    { label: "a refused second start", failures: [unauthorized(), unauthorized()], refresh: 200, final: "disconnected", starts: 2 },
    { label: "a second start failing otherwise", failures: [unauthorized(), new Error("socket")], refresh: 200, final: "error", starts: 2 },
    { label: "a renewed session", failures: [unauthorized()], refresh: 200, final: "connected", starts: 2 },
    { label: "a failure that is not about the token", failures: [new Error("WebSocket failed to connect")], refresh: null, final: "error", starts: 1 },
  ])("a start refused with $label ends $final", async ({ failures, refresh, final }) => {
    fake.startFailures.push(...failures);
    const transport = installFakeTransport(
      refresh === null
        ? {}
        : {
            "POST /auth/refresh": () =>
              refresh === 200
                ? { status: 200, body: { accessToken: "access-2", refreshToken: "refresh-2", user: me } }
                : { status: 401, body: { code: "auth.refresh_token_expired" } },
          },
    );
    await startSignalR();
    expect(status()).toBe(final);
    expect(useRealtimeStore.getState().latencyMs === null).toBe(final !== "connected");
    expect(transport.count("POST", "/auth/refresh")).toBe(refresh === null ? 0 : 1);
  });

  it("counts a refused group join after the start as a failed start", async () => {
    await joinServer("s1");
    await stopSignalR();
    fake = fakeLinkFactory();
    setHubLinkFactory((options) => {
      const link = fake.factory(options);
      (link as ReturnType<typeof fake.latest>).refuse.add("JoinServer");
      return link;
    });
    await joinServer("gone");
    expect(status()).toBe("error");
  });
});

describe("group reconciliation", () => {
  it("leaves before it joins, in a fixed order", async () => {
    await joinServer("s1");
    await joinChannel("A");
    await joinConversation("d1");
    const link = fake.latest();
    link.invocations.length = 0;
    // Wishes change while nothing can be sent; the next pass does all of it at once.
    link.loseConnection();
    await leaveServer("s1");
    await joinServer("s2");
    await joinChannel("B");
    await joinConversation("d2");
    link.state = "Connected" as typeof link.state;
    await startSignalR();
    expect(link.invocations).toEqual([
      "LeaveChannel A",
      "LeaveConversation d1",
      "LeaveServer s1",
      "JoinServer s2",
      "JoinChannel B",
      "JoinConversation d2",
    ]);
  });

  it("remembers a channel wanted while reconnecting and re-joins every group after the reconnect", async () => {
    await joinServer("s1");
    await joinServer("s2");
    const link = fake.latest();
    link.loseConnection();
    expect(status()).toBe("connecting");
    await joinChannel("c1");
    expect(link.invocations).not.toContain("JoinChannel c1");
    link.invocations.length = 0;
    link.regain();
    await vi.waitFor(() => expect(link.invocations).toContain("Ping"));
    expect(link.invocations).toEqual(["JoinServer s1", "JoinServer s2", "JoinChannel c1", "Ping"]);
    expect(status()).toBe("connected");
    expect(presencePushes).toHaveLength(2);
  });

  it("sends nothing for a server left while disconnected and does not re-join it", async () => {
    await joinServer("s1");
    const link = fake.latest();
    link.giveUp();
    await leaveServer("s1");
    expect(link.invocations).not.toContain("LeaveServer s1");
    await startSignalR();
    expect(fake.links).toHaveLength(2);
    expect(fake.latest().invocations).not.toContain("JoinServer s1");
    expect(groupState().joinedServerIds).toEqual([]);
  });

  it("leaves the channel on screen when it goes, and ignores leaving another", async () => {
    await joinChannel("c1");
    const link = fake.latest();
    await leaveChannel("other");
    await leaveChannel("c1");
    expect(link.invocations.filter((i) => i.startsWith("LeaveChannel"))).toEqual(["LeaveChannel c1"]);
    expect(groupState().joinedChannelId).toBeNull();
  });

  it("turns the status to error when restoring groups after a reconnect fails", async () => {
    await joinServer("s1");
    const link = fake.latest();
    link.loseConnection();
    link.refuse.add("JoinServer");
    link.regain();
    await vi.waitFor(() => expect(status()).toBe("error"));
    expect(useRealtimeStore.getState().latencyMs).toBeNull();
  });
});

describe("catching up after a loss", () => {
  it("tells the views once the groups are back, and only when something could have been missed", async () => {
    const seen: string[][] = [];
    const unsubscribe = onResumed(() => seen.push([...fake.latest().invocations]));
    await joinServer("s1");
    expect(seen).toEqual([]);

    const link = fake.latest();
    link.loseConnection();
    link.invocations.length = 0;
    link.regain();
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    // The groups are joined before the views read, so nothing falls between the read and the live events.
    expect(seen[0]).toEqual(["JoinServer s1"]);

    link.giveUp();
    await startSignalR();
    expect(seen).toHaveLength(2);

    await restartSignalR();
    expect(seen).toHaveLength(3);

    await stopSignalR();
    await joinServer("s1");
    expect(seen).toHaveLength(3);

    unsubscribe();
    fake.latest().loseConnection();
    fake.latest().regain();
    await vi.waitFor(() => expect(fake.latest().invocations.at(-1)).toBe("Ping"));
    expect(seen).toHaveLength(3);
  });

  it("keeps the debt when restoring the groups fails, and pays it on the next good connection", async () => {
    let calls = 0;
    const unsubscribe = onResumed(() => calls++);
    await joinServer("s1");
    const link = fake.latest();
    link.loseConnection();
    link.refuse.add("JoinServer");
    link.regain();
    await vi.waitFor(() => expect(status()).toBe("error"));
    expect(calls).toBe(0);
    await restartSignalR();
    expect(calls).toBe(1);
    unsubscribe();
  });
});

describe("connection life", () => {
  it("shows the preference while reconnecting and offline once closed, without reconnecting by itself", async () => {
    usePresenceStore.getState().setPreference("idle");
    await startSignalR();
    const link = fake.latest();
    link.loseConnection();
    expect(ownStatus()).toBe("idle");
    expect(useRealtimeStore.getState().latencyMs).toBeNull();
    link.giveUp();
    expect(status()).toBe("disconnected");
    expect(ownStatus()).toBe("offline");
    expect(fake.links).toHaveLength(1);
  });

  it("stop forgets the groups; restart keeps them", async () => {
    await joinServer("s1");
    await restartSignalR();
    expect(fake.links).toHaveLength(2);
    expect(fake.latest().invocations).toContain("JoinServer s1");
    await stopSignalR();
    expect(status()).toBe("disconnected");
    expect(ownStatus()).toBe("offline");
    expect(groupState().desiredServerIds).toEqual([]);
    localStorage.removeItem("accessToken");
    await restartSignalR();
    expect(fake.links).toHaveLength(2);
  });

  it("pings every 20 seconds after the previous ping", async () => {
    vi.useFakeTimers();
    await startSignalR();
    const link = fake.latest();
    const pings = () => link.invocations.filter((i) => i === "Ping").length;
    expect(pings()).toBe(1);
    await vi.advanceTimersByTimeAsync(PING_INTERVAL_MS - 1);
    expect(pings()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(pings()).toBe(2);
    await vi.advanceTimersByTimeAsync(PING_INTERVAL_MS);
    expect(pings()).toBe(3);
    link.loseConnection();
    await vi.advanceTimersByTimeAsync(PING_INTERVAL_MS * 2);
    expect(pings()).toBe(3);
  });

  it("sends typing only while connected", async () => {
    await sendTyping("c1");
    expect(fake.links).toHaveLength(0);
    await startSignalR();
    const link = fake.latest();
    await sendTyping("c1");
    link.loseConnection();
    await sendTyping("c1");
    expect(link.invocations.filter((i) => i.startsWith("StartTyping"))).toEqual(["StartTyping c1"]);
  });

  it("a sign-out through the auth store stops the hub", async () => {
    await import("./index");
    useAuthStore.setState({ user: me, isAuthenticated: true });
    await startSignalR();
    await useAuthStore.getState().logout();
    expect(fake.latest().state).toBe("Disconnected");
    expect(status()).toBe("disconnected");
  });
});

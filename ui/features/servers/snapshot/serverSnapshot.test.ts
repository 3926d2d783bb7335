import { afterEach, describe, expect, it } from "vitest";
import { installFakeTransport, type Reply, type Route } from "../../../lib/api/testSupport";
import type { Channel } from "../../../lib/records";
import { useNotificationStore } from "../../../lib/stores/useNotificationStore";
import { useReadStateStore } from "../../../lib/stores/useReadStateStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useVoiceStore } from "../../../lib/stores/useVoiceStore";
import { useWorkspaceStore } from "../../../lib/stores/useWorkspaceStore";
import { category, channel, member, role, server } from "../../../lib/stores/serverFixtures";
import { loadServerSnapshot, openServer, refreshServerStructure, selectChannel } from "./serverSnapshot";

// Unit tests of the store writes: the service is replaced by an in-memory transport that fails
// on any request it does not expect (the real service is exercised by the end-to-end tests).

afterEach(() => {
  useServerStore.getState().reset();
  useReadStateStore.getState().reset();
  useVoiceStore.getState().resetAll();
  useNotificationStore.getState().reset();
  useWorkspaceStore.getState().reset();
});

const ok = (body: unknown): Route => () => ({ status: 200, body });

function snapshotRoutes(channels: Channel[], overrides: Record<string, Route> = {}): Record<string, Route> {
  return {
    "GET /servers/s1": ok(server({ name: "Fresh name" })),
    "GET /servers/s1/channels/categories": ok([category("cat", 0)]),
    "GET /servers/s1/channels": ok(channels),
    "GET /servers/s1/members": ok([member("ada")]),
    "GET /servers/s1/members/directory": ok({ members: [member("ada")], nextCursor: "next" }),
    "GET /servers/s1/read-states": ok([{ channelId: "t1", unreadCount: 4 }]),
    "GET /servers/s1/roles": ok([role("everyone", 0, { isSystemDefault: true })]),
    "GET /servers/s1/commands": ok([]),
    "GET /servers/s1/voice-state": ok([{ channelId: "v1", participants: [{ userId: "bo" }] }, { channelId: "other", participants: [] }]),
    ...overrides,
  };
}

const text1 = channel("t1", 0);
const text2 = channel("t2", 1);
const voice1 = channel("v1", 2, null, { type: "voice" });
const voice2 = channel("v2", 3, null, { type: "voice" });

describe("loadServerSnapshot", () => {
  it("asks for the nine parts at once and writes them all", async () => {
    useServerStore.getState().setServers([server()]);
    const transport = installFakeTransport(snapshotRoutes([text1, voice1, voice2]));
    const result = await loadServerSnapshot("s1");

    expect(result.map((c) => c.id)).toEqual(["t1", "v1", "v2"]);
    expect(transport.seen).toHaveLength(9);
    expect(transport.seen.find((r) => r.path === "/servers/s1/members/directory")?.params).toEqual({ limit: 120 });
    const s = useServerStore.getState();
    expect(s.servers[0]?.name).toBe("Fresh name");
    expect(s.categories.s1).toHaveLength(1);
    expect(s.memberDirectoryState.s1).toEqual({ nextCursor: "next", loading: false });
    expect(useReadStateStore.getState().counts).toEqual({ t1: 4 });
    const occupants = useVoiceStore.getState().channelParticipants;
    expect(occupants.v1).toEqual([
      { userId: "bo", displayName: "bo", avatarUrl: null, isMuted: false, isSpeaking: false, isScreenSharing: false, screenShareLabel: null },
    ]);
    expect(occupants.v2).toEqual([]);
    expect(occupants.other).toBeUndefined();
  });

  it("writes nothing when one request fails", async () => {
    useServerStore.getState().setServers([server()]);
    useServerStore.getState().setChannels("s1", [text2]);
    installFakeTransport(snapshotRoutes([text1], { "GET /servers/s1/roles": (): Reply => ({ status: 500, body: {} }) }));
    await expect(loadServerSnapshot("s1")).rejects.toThrow();
    expect(useServerStore.getState().channels.s1).toEqual([text2]);
    expect(useServerStore.getState().servers[0]?.name).toBe("Deep Circuit");
    expect(useReadStateStore.getState().counts).toEqual({});
  });
});

describe("unread counts and messages arriving during the read", () => {
  // The first read answers as the service would have before the message was stored, while the
  // message's event is counted before that answer lands.
  function countsRace(second: Route): Record<string, Route> {
    let reads = 0;
    return snapshotRoutes([text1], {
      "GET /servers/s1/read-states": (request) => {
        reads += 1;
        if (reads > 1) return second(request);
        useReadStateStore.getState().incrementFromMessage("t1", "m5", "2026-12-15T10:00:00Z");
        return { status: 200, body: [{ channelId: "t1", unreadCount: 4 }] };
      },
    });
  }

  it("reads the counts again so the message that arrived is not lost", async () => {
    useServerStore.getState().setServers([server()]);
    const transport = installFakeTransport(countsRace(ok([{ channelId: "t1", unreadCount: 5 }])));
    await loadServerSnapshot("s1");
    expect(transport.count("GET", "/servers/s1/read-states")).toBe(2);
    expect(useReadStateStore.getState().counts).toEqual({ t1: 5 });
  });

  it("keeps the snapshot when the second read fails", async () => {
    useServerStore.getState().setServers([server()]);
    installFakeTransport(countsRace((): Reply => ({ status: 500, body: {} })));
    await expect(loadServerSnapshot("s1")).resolves.toHaveLength(1);
    expect(useServerStore.getState().channels.s1).toEqual([text1]);
    expect(useReadStateStore.getState().counts).toEqual({ t1: 4 });
  });
});

describe("selection after a reload", () => {
  it.each([
    ["kept when both still exist", "t2", "v1", [text1, text2, voice1], "t2", "v1"],
    ["a vanished text channel moves to the first text channel", "gone", "gone", [text1, text2], "t1", "t1"],
    ["a voice channel is never the active text channel", "v1", "v1", [voice1, text2], "t2", "v1"],
    ["no text channel left", "t1", "t1", [voice1], null, null],
    ["an unset active channel stays unset", "t1", null, [text1], "t1", null],
  ] as const)("refresh: %s", async (_label, textBefore, activeBefore, channels, textAfter, activeAfter) => {
    const store = useServerStore.getState();
    store.setServers([server()]);
    store.setActiveServer("s1");
    store.setActiveTextChannel(textBefore);
    store.setActiveChannel(activeBefore);
    installFakeTransport(snapshotRoutes([...channels]));
    await refreshServerStructure("s1");
    expect(useServerStore.getState()).toMatchObject({ activeTextChannelId: textAfter, activeChannelId: activeAfter });
  });

  it("a refresh of a server in the background leaves the shown selection alone", async () => {
    const store = useServerStore.getState();
    store.setServers([server(), server({ id: "s2" })]);
    store.setActiveServer("s2");
    store.setActiveTextChannel("elsewhere");
    store.setActiveChannel("elsewhere");
    installFakeTransport(snapshotRoutes([text1]));
    await refreshServerStructure("s1");
    expect(useServerStore.getState()).toMatchObject({ activeTextChannelId: "elsewhere", activeChannelId: "elsewhere" });
  });

  it("opening a server selects its first text channel, or nothing without one", async () => {
    useServerStore.getState().setServers([server()]);
    useWorkspaceStore.getState().setActiveWorkspace("friends");
    installFakeTransport(snapshotRoutes([voice1, text2, text1]));
    await openServer(server());
    expect(useWorkspaceStore.getState().activeWorkspace).toBe("server");
    expect(useServerStore.getState()).toMatchObject({ activeServerId: "s1", activeTextChannelId: "t2", activeChannelId: "t2" });

    installFakeTransport(snapshotRoutes([voice1]));
    await openServer(server());
    expect(useServerStore.getState()).toMatchObject({ activeTextChannelId: null, activeChannelId: null });
  });
});

describe("selectChannel", () => {
  it("a text channel is marked read locally and on the service, then shown", async () => {
    const transport = installFakeTransport({ "POST /notifications/read": ok(null) });
    useReadStateStore.getState().setServerSnapshots(["t1"], [{ channelId: "t1", unreadCount: 3 } as never]);
    useNotificationStore.getState().setChannelTagCount("t1", 2);
    await selectChannel(text1);
    expect(useReadStateStore.getState().counts.t1).toBe(0);
    expect(useNotificationStore.getState().channelTagCounts.t1).toBeUndefined();
    await expect.poll(() => transport.seen[0]?.body).toEqual({ channelId: "t1" });
    expect(useServerStore.getState()).toMatchObject({ activeTextChannelId: "t1", activeChannelId: "t1" });
  });

  it("a failed read mark does not stop the selection", async () => {
    installFakeTransport({ "POST /notifications/read": () => "network-failure" });
    await selectChannel(text2);
    expect(useServerStore.getState().activeChannelId).toBe("t2");
  });

  it("a voice channel becomes the active channel and keeps the text channel", async () => {
    installFakeTransport({});
    useServerStore.getState().setActiveTextChannel("t1");
    await selectChannel(voice1);
    expect(useServerStore.getState()).toMatchObject({ activeTextChannelId: "t1", activeChannelId: "v1" });
  });
});

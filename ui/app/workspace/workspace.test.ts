import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeTransport, type Route } from "../../lib/api/testSupport";
import type { ConversationSummary } from "../../lib/records";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { useNotificationStore } from "../../lib/stores/useNotificationStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { channelRecord, serverRecord } from "../testHost";
import { bootWorkspace, type BootSteps } from "./boot";
import { channelContentKind, serverFocusText } from "./ChannelContent";
import { shownChannel } from "../../features/servers";
import { goHome } from "./navigation";
import { applyConversationSelection } from "./selectionRules";

const conversation = (id: string, lastMessageAt: string | null, updatedAt = "2026-01-01T00:00:00Z"): ConversationSummary => ({
  id,
  type: "direct",
  name: null,
  members: [],
  lastMessage: null,
  lastMessageAt,
  updatedAt,
});

const steps = (over: Partial<BootSteps> = {}): BootSteps => ({ startLive: vi.fn(async () => {}), openServer: vi.fn(async () => {}), ...over });

const fail = (): ReturnType<Route> => ({ status: 500, body: {} });
function bootRoutes(overrides: Record<string, Route> = {}): Record<string, Route> {
  return {
    "GET /servers": () => ({ status: 200, body: [serverRecord({ id: "s1" }), serverRecord({ id: "s2" })] }),
    "GET /notifications": () => ({ status: 200, body: [] }),
    "GET /notifications/unread-count": () => ({ status: 200, body: { unreadCount: 3 } }),
    "GET /notifications/channel-tag-counts": () => ({ status: 200, body: {} }),
    "GET /friends": () => ({ status: 200, body: { friends: [], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] } }),
    "GET /conversations": () => ({ status: 200, body: [conversation("c1", null)] }),
    ...overrides,
  };
}

beforeEach(() => {
  useServerStore.getState().reset();
  useWorkspaceStore.getState().reset();
  useConversationStore.getState().reset();
  useFriendsStore.getState().reset();
  useNotificationStore.getState().reset();
  localStorage.setItem("accessToken", "token");
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("bootWorkspace", () => {
  it("loads the lists, starts live updates after the servers are in, then opens the first server", async () => {
    const order: string[] = [];
    const boot = steps({
      startLive: async () => void order.push(`hub with ${useServerStore.getState().servers.length} servers`),
      openServer: async (server) => void order.push(`open ${server.id}`),
    });
    installFakeTransport(bootRoutes());
    await bootWorkspace(() => true, boot);
    expect(order).toEqual(["hub with 2 servers", "open s1"]);
    expect(useNotificationStore.getState().unreadCount).toBe(3);
    expect(Object.keys(useConversationStore.getState().summaries)).toEqual(["c1"]);
    expect(useFriendsStore.getState().overviewLoading).toBe(false);
  });

  it("carries on with empty lists when the side lists fail, but stops without the server list", async () => {
    const start = vi.fn(async () => {});
    const boot = steps({ startLive: start });
    installFakeTransport(
      bootRoutes({ "GET /notifications": fail, "GET /friends": fail, "GET /conversations": fail }),
    );
    await bootWorkspace(() => true, boot);
    expect(start).toHaveBeenCalledTimes(1);
    expect(useNotificationStore.getState().unreadCount).toBe(0);
    expect(useFriendsStore.getState().friends).toEqual([]);

    start.mockClear();
    useServerStore.getState().reset();
    installFakeTransport(bootRoutes({ "GET /servers": fail }));
    await bootWorkspace(() => true, boot);
    expect(start).not.toHaveBeenCalled();
    expect(useServerStore.getState().servers).toEqual([]);
  });

  it.each([
    ["the answer already holds it", ["s1", "s2"]],
    ["the answer was read before the join", ["s1"]],
  ])("keeps a server that an invite opened while the lists loaded (%s)", async (_name, answered) => {
    installFakeTransport(
      bootRoutes({
        "GET /servers": () => {
          useServerStore.getState().addServer(serverRecord({ id: "s2" }));
          useServerStore.getState().setActiveServer("s2");
          return { status: 200, body: answered.map((id) => serverRecord({ id })) };
        },
      }),
    );
    await bootWorkspace(() => true, steps());
    expect(useServerStore.getState().activeServerId).toBe("s2");
    expect(useServerStore.getState().servers.map((s) => s.id)).toEqual(["s1", "s2"]);
  });

  it("starts nothing once the workspace has gone away", async () => {
    const start = vi.fn(async () => {});
    installFakeTransport(bootRoutes());
    await bootWorkspace(() => false, steps({ startLive: start }));
    expect(start).not.toHaveBeenCalled();
  });
});

describe("friends workspace selection", () => {
  beforeEach(() => {
    useConversationStore
      .getState()
      .setConversationSummaries([
        conversation("old", "2026-01-02T00:00:00Z"),
        conversation("new", null, "2026-03-01T00:00:00Z"),
        conversation("mid", "2026-02-01T00:00:00Z"),
      ]);
  });

  it("selects the newest conversation, and again when the selected one is gone", () => {
    applyConversationSelection();
    expect(useWorkspaceStore.getState().selectedConversationId).toBe("new");
    useWorkspaceStore.getState().setSelectedConversationId("gone");
    applyConversationSelection();
    expect(useWorkspaceStore.getState().selectedConversationId).toBe("new");
    useConversationStore.getState().setConversationSummaries([]);
    applyConversationSelection();
    expect(useWorkspaceStore.getState().selectedConversationId).toBeNull();
  });

  it("home keeps an open conversation and otherwise opens the newest", () => {
    useWorkspaceStore.getState().setSelectedConversationId("mid");
    goHome();
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: "friends", selectedConversationId: "mid" });
    useWorkspaceStore.getState().reset();
    goHome();
    expect(useWorkspaceStore.getState().selectedConversationId).toBe("new");
  });
});

describe("channel content", () => {
  const text = channelRecord({ id: "t1", serverId: "s1", topic: "  " });
  const topical = channelRecord({ id: "t2", serverId: "s1", topic: "Release week" });
  const voice = channelRecord({ id: "v1", serverId: "s1", type: "voice", topic: "Loud" });

  it("takes the first text channel topic as the server's focus", () => {
    expect(serverFocusText([voice, text, topical])).toBe("Release week");
    expect(serverFocusText([voice, text])).toBeNull();
  });

  it.each([
    ["a watched share while in the server's voice", { viewingScreenShare: true, inVoiceOfActiveServer: true, shown: text }, "screenShare"],
    ["a watched share from elsewhere", { viewingScreenShare: true, inVoiceOfActiveServer: false, shown: voice }, "voiceRoom"],
    ["a voice channel", { shown: voice }, "voiceRoom"],
    ["a text channel", { shown: text }, "timeline"],
    ["nothing", {}, "waiting"],
  ] as const)("%s", (_name, input, kind) => {
    expect(channelContentKind({ viewingScreenShare: false, inVoiceOfActiveServer: false, shown: null, ...input })).toBe(kind);
  });

  it.each([
    ["the active channel", { activeChannelId: "v1", activeTextChannelId: "t1" }, "v1"],
    ["the kept text channel while none is active", { activeChannelId: null, activeTextChannelId: "t1" }, "t1"],
    ["the kept text channel when the active one is gone", { activeChannelId: "gone", activeTextChannelId: "t2" }, "t2"],
    ["nothing when the kept one is not a text channel", { activeChannelId: null, activeTextChannelId: "v1" }, null],
  ] as const)("shows %s", (_name, selection, id) => {
    expect(shownChannel([text, topical, voice], selection)?.id ?? null).toBe(id);
  });
});

import { beforeEach, describe, expect, it } from "vitest";
import type { Channel, Server } from "../records";
import { member } from "./testFixtures";
import { useServerStore } from "./useServerStore";

const store = () => useServerStore.getState();

const server = (id: string): Server => ({
  id,
  name: id,
  ownerId: "u1",
  iconUrl: null,
  backgroundUrl: null,
  memberCount: 1,
  createdAt: "2024-01-01T00:00:00Z",
  currentUserPermissions: [],
});
const channel = (id: string, type: Channel["type"], serverId = "s1"): Channel => ({
  id,
  serverId,
  categoryId: null,
  name: id,
  topic: null,
  type,
  position: 0,
});

function fillServer(id: string) {
  store().addServer(server(id));
  store().setChannels(id, [channel(`${id}-voice`, "voice", id), channel(`${id}-text`, "text", id)]);
  store().setCategories(id, []);
  store().setMembers(id, [member("u1")]);
  store().setMemberDirectoryPage(id, { members: [member("u1")], nextCursor: "n" });
  store().setRoles(id, []);
  store().setCommands(id, []);
}

beforeEach(() => store().reset());

describe("useServerStore", () => {
  it("setActiveServer picks the first text channel, or none before channels load", () => {
    fillServer("s1");
    store().setActiveServer("s1");
    expect([store().activeChannelId, store().activeTextChannelId]).toEqual(["s1-text", "s1-text"]);
    store().addServer(server("s2"));
    store().setActiveServer("s2");
    expect([store().activeServerId, store().activeChannelId, store().activeTextChannelId]).toEqual(["s2", null, null]);
  });

  it.each([
    ["the active server", "s1", [null, null, null]],
    ["another server", "s2", ["s1", "s1-text", "s1-text"]],
  ])("removeServer of %s", (_name, removed, active) => {
    fillServer("s1");
    fillServer("s2");
    store().setActiveServer("s1");
    store().removeServer(removed);
    const s = store();
    expect([s.activeServerId, s.activeChannelId, s.activeTextChannelId]).toEqual(active);
    expect(s.servers.map((x) => x.id)).not.toContain(removed);
    for (const map of [s.categories, s.channels, s.members, s.memberDirectory, s.memberDirectoryState, s.roles, s.commands]) {
      expect(Object.keys(map)).not.toContain(removed);
    }
  });

  it("appendMemberDirectoryPage replaces known users in place and appends new ones", () => {
    store().setMemberDirectoryPage("s1", { members: [member("a"), member("b")], nextCursor: "p2" });
    store().setMemberDirectoryLoading("s1", true);
    expect(store().memberDirectoryState.s1).toEqual({ nextCursor: "p2", loading: true });
    store().appendMemberDirectoryPage("s1", { members: [member("b", { nickname: "B!" }), member("c")], nextCursor: null });
    expect(store().memberDirectory.s1!.map((m) => [m.userId, m.nickname])).toEqual([
      ["a", null],
      ["b", "B!"],
      ["c", null],
    ]);
    expect(store().memberDirectoryState.s1).toEqual({ nextCursor: null, loading: false });
  });

  it("setMemberDirectoryLoading for an unseen server starts without a cursor", () => {
    store().setMemberDirectoryLoading("s9", true);
    expect(store().memberDirectoryState.s9).toEqual({ nextCursor: null, loading: true });
  });

  it("member updates reach both lists of their server only; status reaches every server", () => {
    fillServer("s1");
    fillServer("s2");
    store().updateMemberMute("s1", "u1", true);
    expect(store().members.s1![0]!.isMuted).toBe(true);
    expect(store().memberDirectory.s1![0]!.isMuted).toBe(true);
    expect(store().members.s2![0]!.isMuted).toBe(false);
    store().updateMemberStatus("u1", "dnd");
    expect([store().members.s1![0]!.status, store().memberDirectory.s2![0]!.status]).toEqual(["dnd", "dnd"]);
    const before = store();
    store().updateMemberRoles("s1", "nobody", ["r1"]);
    store().updateMemberStatus("u1", "dnd");
    expect(store()).toBe(before);
  });

  it("updateServer of an unknown id changes nothing", () => {
    fillServer("s1");
    const before = store();
    store().updateServer(server("s9"));
    expect(store()).toBe(before);
  });
});

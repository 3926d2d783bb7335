import { beforeEach, describe, expect, it } from "vitest";
import { participant as p } from "./testFixtures";
import { useVoiceStore, type ScreenShareEntry } from "./useVoiceStore";

const store = () => useVoiceStore.getState();
const share = (userId: string): ScreenShareEntry => ({
  userId,
  displayName: userId,
  label: "Window share",
  surfaceLabel: "Window",
  isLocal: false,
  videoTrack: null,
  audioTrack: null,
});

beforeEach(() => store().resetAll());

describe("useVoiceStore", () => {
  it("resetConnection keeps who is in every voice channel; resetAll clears them", () => {
    store().setChannelParticipantsSnapshot(["v1", "v2"], { v1: [p("a")] });
    store().setConversationParticipantsSnapshot(["d1"], { d1: [p("b")] });
    store().setActiveChannel("v1");
    store().setMuted(true);
    store().setScreenSharePreferences({ frameRate: 60 });
    store().resetConnection();
    expect(store().channelParticipants).toEqual({ v1: [p("a")], v2: [] });
    expect(store().conversationParticipants).toEqual({ d1: [p("b")] });
    expect([store().activeChannelId, store().isMuted, store().screenSharePreferences.frameRate]).toEqual([null, false, 30]);
    store().resetAll();
    expect([store().channelParticipants, store().conversationParticipants]).toEqual([{}, {}]);
  });

  it("snapshots replace only the ids given", () => {
    store().setChannelParticipantsSnapshot(["v1", "v2"], { v1: [p("a")], v2: [p("b")] });
    store().setChannelParticipantsSnapshot(["v2"], {});
    expect(store().channelParticipants).toEqual({ v1: [p("a")], v2: [] });
  });

  it("participant changes follow the joined room into its channel list", () => {
    store().setActiveChannel("v1");
    store().setParticipants([p("a"), p("b")]);
    store().addParticipant(p("a", { displayName: "Ada" }));
    expect(store().participants.map((x) => x.displayName)).toEqual(["b", "Ada"]);
    expect(store().channelParticipants.v1).toEqual(store().participants);
    store().updateParticipant("b", { isSpeaking: true });
    expect(store().channelParticipants.v1![0]!.isSpeaking).toBe(true);
    store().setScreenShares([share("b")]);
    store().setActiveScreenShare("b");
    store().removeParticipant("b");
    expect(store().channelParticipants.v1!.map((x) => x.userId)).toEqual(["a"]);
    expect([store().screenShares, store().activeScreenShareUserId]).toEqual([[], null]);
  });

  it("a conversation call and a channel exclude each other", () => {
    store().setActiveChannel("v1");
    store().setActiveConversation("d1");
    expect([store().activeScope, store().activeChannelId, store().activeConversationId]).toEqual(["conversation", null, "d1"]);
    store().setActiveConversation(null);
    expect(store().activeScope).toBeNull();
  });

  it("setScreenShares keeps the watched share only while its user still shares", () => {
    store().setScreenShares([share("a"), share("b")]);
    store().setActiveScreenShare("a");
    store().setScreenShares([share("a")]);
    expect(store().activeScreenShareUserId).toBe("a");
    store().setScreenShares([share("b")]);
    expect(store().activeScreenShareUserId).toBeNull();
  });

  it("updateUserProfile renames the user everywhere, shares included", () => {
    store().setActiveConversation("d1");
    store().setParticipants([p("a")]);
    store().upsertChannelParticipant("v7", p("a"));
    store().setScreenShares([share("a")]);
    store().updateUserProfile("a", { displayName: "Ada" });
    expect(store().participants[0]!.displayName).toBe("Ada");
    expect(store().conversationParticipants.d1![0]!.displayName).toBe("Ada");
    expect(store().channelParticipants.v7![0]!.displayName).toBe("Ada");
    expect(store().screenShares[0]!.displayName).toBe("Ada");
  });
});

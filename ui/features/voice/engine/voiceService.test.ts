import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { VOICE_RESUME_STORAGE_KEY } from "../../../lib/api";
import { installFakeTransport, type Reply, type Route } from "../../../lib/api/testSupport";
import { translate } from "../../../lib/i18n";
import type { VoiceJoinResult } from "../../../lib/records";
import { channel, member, server, signInAs } from "../../../lib/stores/serverFixtures";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { defaultSettings, useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { useToastStore } from "../../../lib/stores/useToastStore";
import { useVoiceStore } from "../../../lib/stores/useVoiceStore";
import { FakeEngine, type FakeEngineScript } from "./fakeEngine";
import {
  audioProcessingChanged,
  joinConversationVoice,
  joinVoiceChannel,
  leaveActiveVoiceSession,
  playbackSettingsChanged,
  playbackVolume,
  setMediaEngineFactory,
  setPushToTalkActive,
  syncServerVoiceMuteState,
  toggleDeafen,
  toggleSelfMute,
  voiceActivationModeChanged,
} from "./voiceService";

// The voice service is driven through the media-room seam with a scripted room (FakeEngine);
// the REST calls go through the shared client into an in-memory transport.

const voice = () => useVoiceStore.getState();
const toasts = () => useToastStore.getState().toasts.map((t) => [t.type, t.message]);

let engines: FakeEngine[] = [];
let script: FakeEngineScript = {};
const lastEngine = () => engines.at(-1)!;

const answer = (extra: Partial<VoiceJoinResult> = {}): VoiceJoinResult => ({
  url: "ws://127.0.0.1:7880",
  token: "room-token",
  participants: [{ userId: "ada", displayName: "Ada", avatarUrl: "/a.png" }],
  canPublishMicrophone: true,
  canShareScreen: true,
  iceServers: [{ urls: ["turn:127.0.0.1:3478"], username: "u", credential: "c" }],
  subscriberToken: "rx-token",
  publisherToken: "send-token",
  identity: "me",
  ...extra,
});

const ok = (body?: unknown): Reply => (body === undefined ? { status: 204 } : { status: 200, body });

function voiceRoutes(extra: Record<string, Route> = {}): Record<string, Route> {
  return {
    "POST /channels/v1/voice/join": () => ok(answer()),
    "POST /channels/v2/voice/join": () => ok(answer()),
    "POST /channels/v1/voice/leave": () => ok(),
    "POST /channels/v2/voice/leave": () => ok(),
    ...extra,
  };
}

beforeEach(() => {
  engines = [];
  script = {};
  setMediaEngineFactory(async (events) => {
    const engine = new FakeEngine(events, script);
    engines.push(engine);
    return engine;
  });
  signInAs("me");
  localStorage.setItem("accessToken", "token");
  useServerStore.getState().reset();
  useServerStore.setState({
    servers: [server({ id: "s1" })],
    channels: {
      s1: [channel("t1", 0), channel("v1", 1, null, { type: "voice" }), channel("v2", 2, null, { type: "voice" })],
    },
    members: { s1: [member("me"), member("ada")] },
  });
  useSettingsStore.setState({ ...defaultSettings });
  useToastStore.setState({ toasts: [] });
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(async () => {
  installFakeTransport({ "POST /channels/v1/voice/leave": () => ok(), "POST /channels/v2/voice/leave": () => ok() });
  await leaveActiveVoiceSession();
  voice().resetAll();
  setMediaEngineFactory(null);
  vi.restoreAllMocks();
});

describe("joining a voice channel", () => {
  it("connects with the service's ICE servers, lists the room with the user in it, opens the microphone and remembers the room", async () => {
    const transport = installFakeTransport(voiceRoutes());
    script = { remotes: [{ identity: "bo", name: "Bo", microphoneEnabled: false, speaking: false }] };

    await joinVoiceChannel("v1");

    const engine = lastEngine();
    expect(engine.connected).toMatchObject({
      url: "ws://127.0.0.1:7880",
      token: "room-token",
      subscriberToken: "rx-token",
      publisherToken: "send-token",
      identity: "me",
      iceServers: [{ urls: ["turn:127.0.0.1:3478"], username: "u", credential: "c" }],
      channelId: "v1",
    });
    expect(transport.count("POST", "/channels/v1/voice/join")).toBe(1);
    const s = voice();
    expect(s).toMatchObject({ activeScope: "channel", activeChannelId: "v1", connecting: false, isMuted: false, connectionQuality: "good" });
    expect(s.room).toBe(engine);
    expect(s.participants.map((p) => [p.userId, p.isMuted])).toEqual([
      ["ada", false],
      ["me", false],
      ["bo", true],
    ]);
    expect(s.channelParticipants.v1?.map((p) => p.userId)).toEqual(["ada", "me", "bo"]);
    expect(engine.switches).toEqual([true]);
    expect(JSON.parse(sessionStorage.getItem(VOICE_RESUME_STORAGE_KEY)!)).toEqual({ scope: "channel", roomId: "v1", serverId: "s1" });
    expect(toasts()).toEqual([]);
  });

  it("a rejoin right after leaving a join still on its way connects, and the abandoned join undoes nothing of it", async () => {
    const transport = installFakeTransport(voiceRoutes());
    script.holdFirstConnect = true;
    const first = joinVoiceChannel("v1");
    await vi.waitFor(() => expect(engines).toHaveLength(1));
    await leaveActiveVoiceSession();
    await joinVoiceChannel("v1");
    await first;

    expect(transport.seen.map((r) => `${r.method} ${r.path}`)).toEqual([
      "POST /channels/v1/voice/join",
      "POST /channels/v1/voice/leave",
      "POST /channels/v1/voice/join",
    ]);
    expect(toasts()).toEqual([]);
    expect(voice().activeChannelId).toBe("v1");
    expect(voice().room).toBe(engines[1]);
    expect(voice().connecting).toBe(false);
    expect(engines[1]!.disconnects).toBe(0);
    expect(sessionStorage.getItem(VOICE_RESUME_STORAGE_KEY)).not.toBeNull();
  });

  it("a click on the channel while its leave is still on its way joins it again once the leave ends", async () => {
    let finishLeave: () => void = () => undefined;
    const transport = installFakeTransport(
      voiceRoutes({ "POST /channels/v1/voice/leave": () => new Promise<Reply>((resolve) => (finishLeave = () => resolve(ok()))) }),
    );
    await joinVoiceChannel("v1");
    const leaving = leaveActiveVoiceSession();
    const rejoining = joinVoiceChannel("v1");
    await vi.waitFor(() => expect(transport.count("POST", "/channels/v1/voice/leave")).toBe(1));
    finishLeave();
    await Promise.all([leaving, rejoining]);

    expect(transport.seen.map((r) => `${r.method} ${r.path}`)).toEqual([
      "POST /channels/v1/voice/join",
      "POST /channels/v1/voice/leave",
      "POST /channels/v1/voice/join",
    ]);
    expect(voice().activeChannelId).toBe("v1");
    expect(voice().room).toBe(engines[1]);
    expect(toasts()).toEqual([]);
  });

  it("a second click on the joined channel sends nothing; another channel is left before it is joined", async () => {
    const transport = installFakeTransport(voiceRoutes());
    await joinVoiceChannel("v1");
    await joinVoiceChannel("v1");
    expect(transport.count("POST", "/channels/v1/voice/join")).toBe(1);

    await joinVoiceChannel("v2");
    expect(transport.seen.map((r) => `${r.method} ${r.path}`)).toEqual([
      "POST /channels/v1/voice/join",
      "POST /channels/v1/voice/leave",
      "POST /channels/v2/voice/join",
    ]);
    expect(engines[0]!.disconnects).toBe(1);
    expect(voice().activeChannelId).toBe("v2");
  });

  it.each([
    ["the service refuses", { "POST /channels/v1/voice/join": () => ({ status: 403, body: { code: "voice.join_blocked_by_timeout" } }) }, {}],
    ["the room refuses the token", {}, { connectFails: true }],
  ])("when %s: one fixed error toast, a leave request, nothing remembered", async (_case, routes, failing) => {
    sessionStorage.setItem(VOICE_RESUME_STORAGE_KEY, JSON.stringify({ scope: "channel", roomId: "v1", serverId: "s1" }));
    const transport = installFakeTransport(voiceRoutes(routes));
    script = failing;

    await joinVoiceChannel("v1");

    expect(toasts()).toEqual([["error", translate("voice.service.channelJoinFailed")]]);
    expect(transport.count("POST", "/channels/v1/voice/leave")).toBe(1);
    expect(sessionStorage.getItem(VOICE_RESUME_STORAGE_KEY)).toBeNull();
    expect(voice()).toMatchObject({ activeScope: null, activeChannelId: null, room: null, connecting: false });
    for (const engine of engines) expect(engine.disconnects).toBe(1);
  });

  it("a microphone that cannot start leaves the user listening, muted, with the information toast", async () => {
    installFakeTransport(voiceRoutes());
    script = { microphoneFails: true };

    await joinVoiceChannel("v1");

    expect(voice()).toMatchObject({ activeChannelId: "v1", isMuted: true });
    expect(voice().room).not.toBeNull();
    expect(voice().participants.find((p) => p.userId === "me")).toMatchObject({ isMuted: true, isSpeaking: false });
    expect(toasts()).toEqual([["info", translate("voice.service.joinMicFailed")]]);
  });

  it("without the right to speak: no microphone, muted, and the mute button only explains", async () => {
    installFakeTransport(voiceRoutes({ "POST /channels/v1/voice/join": () => ok(answer({ canPublishMicrophone: false })) }));
    await joinVoiceChannel("v1");
    expect(lastEngine().published).toBe(false);
    expect(voice().isMuted).toBe(true);

    await toggleSelfMute();
    expect(voice().manualMutePreference).toBe(false);
    expect(toasts()).toEqual([
      ["info", translate("voice.service.joinNoSpeak")],
      ["info", translate("voice.service.noSpeakPermission")],
    ]);
  });
});

describe("leaving and losing the room", () => {
  it("leave tells the service, forgets the room and keeps the channel lists", async () => {
    const transport = installFakeTransport(voiceRoutes());
    await joinVoiceChannel("v1");
    await leaveActiveVoiceSession();
    expect(transport.count("POST", "/channels/v1/voice/leave")).toBe(1);
    expect(lastEngine().disconnects).toBe(1);
    expect(sessionStorage.getItem(VOICE_RESUME_STORAGE_KEY)).toBeNull();
    expect(voice()).toMatchObject({ activeScope: null, room: null, participants: [] });
    expect(voice().channelParticipants.v1?.map((p) => p.userId)).toEqual(["ada", "me"]);
  });

  it("a room that drops by itself sends no leave and stays remembered for a reload", async () => {
    const transport = installFakeTransport(voiceRoutes());
    await joinVoiceChannel("v1");
    lastEngine().events.disconnected();
    expect(voice()).toMatchObject({ activeScope: null, room: null });
    expect(transport.count("POST", "/channels/v1/voice/leave")).toBe(0);
    expect(sessionStorage.getItem(VOICE_RESUME_STORAGE_KEY)).not.toBeNull();
  });

  it("a leave while the join waits for the service ends with no room and no toast", async () => {
    let answerJoin: (reply: Reply) => void = () => {};
    const transport = installFakeTransport(
      voiceRoutes({ "POST /channels/v1/voice/join": () => new Promise<Reply>((resolve) => (answerJoin = resolve)) }),
    );
    const joining = joinVoiceChannel("v1");
    await vi.waitFor(() => expect(transport.count("POST", "/channels/v1/voice/join")).toBe(1));
    expect(voice().connecting).toBe(true);
    await leaveActiveVoiceSession();
    answerJoin(ok(answer()));
    await joining;
    expect(voice()).toMatchObject({ activeScope: null, room: null, connecting: false });
    expect(toasts()).toEqual([]);
    expect(engines.every((e) => e.connected === null || e.disconnects === 1)).toBe(true);
  });
});

describe("the microphone decision", () => {
  async function joined(routes: Record<string, Route> = {}) {
    installFakeTransport(voiceRoutes(routes));
    await joinVoiceChannel("v1");
    return lastEngine();
  }

  it("server-muted on join: muted from the start, and the microphone opens only when the mute is lifted", async () => {
    useServerStore.getState().updateMemberMute("s1", "me", true);
    const engine = await joined();
    expect(voice().isMuted).toBe(true);
    expect(engine.connected?.microphoneEnabled).toBe(false);
    expect(engine.switches).toEqual([false]);

    await toggleSelfMute();
    expect(toasts()).toEqual([["info", translate("voice.service.serverMutedBlocked")]]);
    expect(engine.switches).toEqual([false]);

    useServerStore.getState().updateMemberMute("s1", "me", false);
    await syncServerVoiceMuteState("s1", false);
    expect(engine.switches).toEqual([false, true]);
    expect(voice().isMuted).toBe(false);
    expect(toasts()).toHaveLength(1);
  });

  it("a server mute while talking closes the microphone with a toast; another server's mute changes nothing", async () => {
    const engine = await joined();
    await syncServerVoiceMuteState("s9", true);
    expect(engine.switches).toEqual([true]);

    useServerStore.getState().updateMemberMute("s1", "me", true);
    await syncServerVoiceMuteState("s1", true);
    expect(engine.switches).toEqual([true, false]);
    expect(voice()).toMatchObject({ isMuted: true, isServerMuted: true });
    expect(toasts()).toEqual([["info", translate("voice.service.serverMutedStillListening")]]);
  });

  it("push-to-talk: self mute wins over a held key, and pressing again does not reopen", async () => {
    useSettingsStore.getState().setVoiceActivationMode("push-to-talk");
    const engine = await joined();
    expect(engine.switches).toEqual([false]);
    await setPushToTalkActive(true);
    expect(engine.micEnabled).toBe(true);

    await toggleSelfMute();
    expect(engine.micEnabled).toBe(false);
    await setPushToTalkActive(false);
    await setPushToTalkActive(true);
    expect(engine.micEnabled).toBe(false);
    expect(engine.switches).toEqual([false, true, false]);
  });

  it("a media plane that sees the push-to-talk key gets the rest of the decision, and only when it changes", async () => {
    installFakeTransport(voiceRoutes());
    useSettingsStore.getState().setVoiceActivationMode("push-to-talk");
    await joinVoiceChannel("v1");
    const room = lastEngine();
    expect(room.connected).toMatchObject({ microphoneEnabled: true, pushToTalk: true });
    expect(room.rules).toEqual([{ allowed: true, pushToTalk: true }]);

    await setPushToTalkActive(true);
    await setPushToTalkActive(false);
    expect(room.rules).toHaveLength(1);
    await toggleSelfMute();
    await toggleDeafen();
    await toggleDeafen();
    await toggleSelfMute();
    useSettingsStore.getState().setVoiceActivationMode("open-mic");
    await voiceActivationModeChanged();
    expect(room.rules).toEqual([
      { allowed: true, pushToTalk: true },
      { allowed: false, pushToTalk: true },
      { allowed: true, pushToTalk: true },
      { allowed: true, pushToTalk: false },
    ]);
  });

  it("deafen silences the room and the microphone; undeafen keeps a manual mute", async () => {
    const engine = await joined();
    await toggleSelfMute();
    expect(engine.micEnabled).toBe(false);

    await toggleDeafen();
    expect(engine.deafened).toBe(true);
    expect(voice().isDeafened).toBe(true);
    await toggleDeafen();
    expect(engine.deafened).toBe(false);
    expect(engine.micEnabled).toBe(false);
    expect(voice().isMuted).toBe(true);

    await toggleSelfMute();
    expect(engine.micEnabled).toBe(true);
  });

  it("switches never overlap, and the last request wins", async () => {
    installFakeTransport(voiceRoutes());
    script = { holdSwitches: true };
    const joining = joinVoiceChannel("v1");
    await vi.waitFor(() => expect(lastEngine()?.switches).toEqual([true]));
    const engine = lastEngine();
    const presses = [toggleSelfMute(), toggleSelfMute(), toggleSelfMute()];
    expect(engine.inFlight).toBe(1);
    let finished = false;
    const done = Promise.all([joining, ...presses]).then(() => (finished = true));
    while (!finished) {
      engine.release();
      await vi.waitFor(() => expect(finished || engine.inFlight === 1).toBe(true));
    }
    await done;
    expect(engine.maxInFlight).toBe(1);
    // Three presses from open leave the microphone closed, whatever was in flight.
    expect(engine.micEnabled).toBe(false);
    expect(voice().isMuted).toBe(true);
  });
});

describe("room events", () => {
  it("keeps the list in step with the room and ignores the user's own receive-only echo", async () => {
    installFakeTransport(voiceRoutes());
    await joinVoiceChannel("v1");
    const events = lastEngine().events;

    events.participantJoined({ identity: "me-rx", name: "ME", microphoneEnabled: false, speaking: false });
    events.participantJoined({ identity: "ada", name: "Ada L.", microphoneEnabled: true, speaking: false });
    events.participantChanged("ada", { microphoneEnabled: false });
    events.activeSpeakersChanged(["me"]);
    events.qualityChanged("poor");

    expect(voice().participants.map((p) => [p.userId, p.displayName, p.avatarUrl, p.isMuted, p.isSpeaking])).toEqual([
      ["me", "ME", null, false, true],
      ["ada", "Ada L.", "/a.png", true, false],
    ]);
    expect(voice().connectionQuality).toBe("poor");

    events.participantLeft("ada");
    expect(voice().participants.map((p) => p.userId)).toEqual(["me"]);
  });

  it("the local speaking level counts only while the microphone is open", async () => {
    installFakeTransport(voiceRoutes());
    await joinVoiceChannel("v1");
    const events = lastEngine().events;
    const me = () => voice().participants.find((p) => p.userId === "me");

    events.localSpeaking(true);
    expect(me()?.isSpeaking).toBe(true);
    await toggleSelfMute();
    expect(me()?.isSpeaking).toBe(false);
    events.localSpeaking(true);
    expect(me()?.isSpeaking).toBe(false);
  });

  it("a speaking report heard once while connecting shows once the entry exists, and again after a mute", async () => {
    installFakeTransport(voiceRoutes());
    script = { speakingWhileConnecting: true };
    await joinVoiceChannel("v1");
    const me = () => voice().participants.find((p) => p.userId === "me");

    expect(me()?.isSpeaking).toBe(true);
    await toggleSelfMute();
    expect(me()?.isSpeaking).toBe(false);
    await toggleSelfMute();
    expect(me()?.isSpeaking).toBe(true);
  });
});

describe("member volumes and local mutes", () => {
  it("apply per server to the room on join, to voices arriving later, and again when changed", async () => {
    installFakeTransport(voiceRoutes());
    const settings = useSettingsStore.getState();
    settings.setMemberVolume("s1", "ada", 150);
    settings.setMemberLocallyMuted("s1", "bo", true);
    // Another server's choices never reach this room.
    settings.setMemberVolume("s2", "ada", 20);
    settings.setMemberLocallyMuted("s2", "cy", true);
    script = { remotes: [{ identity: "bo", name: "Bo", microphoneEnabled: true, speaking: false }] };
    await joinVoiceChannel("v1");
    const room = lastEngine();
    expect(Object.fromEntries(room.volumes)).toEqual({ ada: 1.5, bo: 0 });
    expect(room.connected?.audio).toEqual({ noiseSuppression: true, inputGain: 1, outputVolume: 1 });

    room.events.participantJoined({ identity: "cy", name: "Cy", microphoneEnabled: true, speaking: false });
    expect(room.volumes.get("cy")).toBe(1);

    settings.setMemberLocallyMuted("s1", "bo", false);
    settings.setMemberVolume("s1", "cy", 40);
    await playbackSettingsChanged();
    expect(Object.fromEntries(room.volumes)).toEqual({ ada: 1.5, bo: 1, cy: 0.4 });

    settings.setNoiseSuppressionEnabled(false);
    settings.setInputGain(150);
    settings.setOutputVolume(50);
    await audioProcessingChanged();
    expect(room.audio).toEqual({ noiseSuppression: false, inputGain: 1.5, outputVolume: 0.5 });
    expect(room.disconnects).toBe(0);
  });

  it("survive a rejoin, and a conversation call plays everyone at full volume", async () => {
    installFakeTransport({
      ...voiceRoutes(),
      "POST /conversations/c1/voice/join": () => ok(answer()),
      "POST /conversations/c1/voice/leave": () => ok(),
    });
    useSettingsStore.getState().setMemberLocallyMuted("s1", "ada", true);
    await joinVoiceChannel("v1");
    await leaveActiveVoiceSession();
    await joinVoiceChannel("v1");
    expect(lastEngine().volumes.get("ada")).toBe(0);
    expect(playbackVolume("ada")).toBe(0);

    await joinConversationVoice("c1");
    expect(lastEngine().volumes.get("ada")).toBe(1);
    expect(playbackVolume("ada")).toBe(1);
    await leaveActiveVoiceSession();
  });
});

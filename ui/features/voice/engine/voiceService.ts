import { conversationApi, voiceApi } from "../../../lib/api";
import { translate } from "../../../lib/i18n";
import { joinCapabilities, toVoiceParticipant, type VoiceJoinResult, type VoiceParticipant } from "../../../lib/records";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { toast } from "../../../lib/stores/useToastStore";
import { useVoiceStore, type VoiceScope } from "../../../lib/stores/useVoiceStore";
import { defaultMediaEngineFactory } from "./chooseEngine";
import { microphoneShouldBeEnabled } from "./decision";
import type {
  AudioProcessing,
  MediaEngine,
  MediaEngineEvents,
  MediaEngineFactory,
  MicrophoneRule,
  RoomParticipantInfo,
} from "./mediaEngine";
import { removeVoiceResumeRecord, writeVoiceResumeRecord, type VoiceResumeRecord } from "./resumeRecord";

/** What the voice service keeps between operations; one per application. */
interface VoiceEngineState {
  currentRoom: MediaEngine | null;
  /** the user's identity in the current room */
  localIdentity: string | null;
  pendingMicrophoneEnabledSync: boolean;
  microphoneEnabledSyncPromise: Promise<void> | null;
  currentAppliedMicrophoneEnabled: boolean | null;
  /** the rule last given to a media plane that applies the push-to-talk key itself */
  currentAppliedMicrophoneRule: MicrophoneRule | null;
  manualMutePreference: boolean;
  pushToTalkPressed: boolean;
  /**
   * the last local speaking report of the room, kept even while the user's entry is missing or
   * muted: a media plane that reports changes only (the desktop host's) says it once, possibly
   * before the entry exists
   */
  localSpeakingHeard: boolean;
  /** bumped by every join and leave, so that a join overtaken by another operation stops */
  attempt: number;
  /**
   * a leave still on its way; until it ends the store still shows the room being left, so a
   * click on that same channel must wait for it rather than count as "already there"
   */
  pendingLeave: Promise<void> | null;
}

const state: VoiceEngineState = {
  currentRoom: null,
  localIdentity: null,
  pendingMicrophoneEnabledSync: false,
  microphoneEnabledSyncPromise: null,
  currentAppliedMicrophoneEnabled: null,
  currentAppliedMicrophoneRule: null,
  manualMutePreference: false,
  pushToTalkPressed: false,
  localSpeakingHeard: false,
  attempt: 0,
  pendingLeave: null,
};

let engineFactory: MediaEngineFactory = defaultMediaEngineFactory;

/** Replaces how media rooms are made (tests drive the service through a scripted engine). */
export function setMediaEngineFactory(factory: MediaEngineFactory | null): void {
  engineFactory = factory ?? defaultMediaEngineFactory;
}

const voice = () => useVoiceStore.getState();

/** A join that was overtaken by a leave or another join while it waited. */
class Superseded extends Error {}

function ownUserId(): string | null {
  return useAuthStore.getState().user?.id ?? null;
}

function serverOfChannel(channelId: string | null): string | null {
  if (!channelId) return null;
  for (const [serverId, list] of Object.entries(useServerStore.getState().channels)) {
    if (list?.some((c) => c.id === channelId)) return serverId;
  }
  return null;
}

function isServerMutedIn(serverId: string | null): boolean {
  const me = ownUserId();
  if (!serverId || !me) return false;
  return useServerStore.getState().members[serverId]?.find((m) => m.userId === me)?.isMuted === true;
}

/** Server-muted in the server of the connected channel (conversations have no server mute). */
function serverMutedNow(): boolean {
  const s = voice();
  return s.activeScope === "channel" && isServerMutedIn(serverOfChannel(s.activeChannelId));
}

function setLocalFlags(change: Partial<VoiceParticipant>): void {
  if (state.localIdentity) voice().updateParticipant(state.localIdentity, change);
}

function setManualMute(value: boolean): void {
  state.manualMutePreference = value;
  voice().setManualMutePreference(value);
}

function setPushToTalk(value: boolean): void {
  state.pushToTalkPressed = value;
  voice().setPushToTalkPressed(value);
}

/** A room participant in the store's form; the avatar comes from what the client already knows. */
function participantFromRoom(info: RoomParticipantInfo): VoiceParticipant {
  const s = voice();
  const known =
    s.participants.find((p) => p.userId === info.identity) ??
    (s.activeChannelId ? s.channelParticipants[s.activeChannelId]?.find((p) => p.userId === info.identity) : undefined) ??
    (s.activeConversationId ? s.conversationParticipants[s.activeConversationId]?.find((p) => p.userId === info.identity) : undefined);
  const user = useAuthStore.getState().user;
  const avatarUrl = known?.avatarUrl ?? (user && user.id === info.identity ? user.avatarUrl : null) ?? null;
  return {
    userId: info.identity,
    displayName: info.name && info.name !== "" ? info.name : info.identity,
    avatarUrl,
    isMuted: !info.microphoneEnabled,
    isSpeaking: info.speaking,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}

// ---- playback and processing settings --------------------------------------------------------

/**
 * How loud one person plays for this user, 0..2: 0 when muted for this user only in the
 * connected channel's server, else that server's stored volume for them (100 = 1). Local mutes
 * and volumes belong to servers; conversation calls play everyone at 1.
 */
export function playbackVolume(userId: string): number {
  const s = voice();
  if (s.activeScope !== "channel") return 1;
  const serverId = serverOfChannel(s.activeChannelId);
  if (!serverId) return 1;
  const settings = useSettingsStore.getState();
  if (settings.localMutedUsersByServer[serverId]?.includes(userId)) return 0;
  const volume = settings.memberVolumesByServer[serverId]?.[userId];
  return volume === undefined ? 1 : volume / 100;
}

function audioProcessing(): AudioProcessing {
  const settings = useSettingsStore.getState();
  const fraction = (value: number, max: number) => (Number.isFinite(value) ? Math.min(max, Math.max(0, value / 100)) : 1);
  return {
    noiseSuppression: settings.noiseSuppressionEnabled,
    inputGain: fraction(settings.inputGain, 2),
    outputVolume: fraction(settings.outputVolume, 1),
  };
}

function applyPlaybackVolume(room: MediaEngine, userId: string): void {
  if (userId === state.localIdentity || isOwnEcho(userId)) return;
  room.setParticipantVolume(userId, playbackVolume(userId)).catch((error: unknown) => {
    console.warn("[voice] setting a participant's volume failed", error);
  });
}

/** Local mutes or member volumes changed: every remote voice of the room gets its volume again. */
export async function playbackSettingsChanged(): Promise<void> {
  const room = state.currentRoom;
  if (!room) return;
  for (const p of voice().participants) applyPlaybackVolume(room, p.userId);
}

/** Noise suppression or a level changed: the running room follows at once. */
export async function audioProcessingChanged(): Promise<void> {
  const room = state.currentRoom;
  if (!room) return;
  try {
    await room.setAudioProcessing(audioProcessing());
  } catch (error) {
    console.error("[voice] applying the audio settings failed", error);
  }
}

// ---- microphone ----------------------------------------------------------------------------

function microphoneDecision(): boolean {
  return microphoneShouldBeEnabled({
    deafened: voice().isDeafened,
    manualMute: state.manualMutePreference,
    serverMuted: serverMutedNow(),
    mode: useSettingsStore.getState().voiceActivationMode,
    pushToTalkHeld: state.pushToTalkPressed,
  });
}

/** The decision without the push-to-talk key, for a media plane that sees the key itself. */
function microphoneRule(): MicrophoneRule {
  const pushToTalk = useSettingsStore.getState().voiceActivationMode === "push-to-talk";
  const allowed =
    voice().canPublishMicrophone &&
    microphoneShouldBeEnabled({
      deafened: voice().isDeafened,
      manualMute: state.manualMutePreference,
      serverMuted: serverMutedNow(),
      mode: "open-mic",
      pushToTalkHeld: false,
    });
  return { allowed, pushToTalk };
}

async function applyMicrophoneDecision(): Promise<void> {
  const room = state.currentRoom;
  if (!room) return;
  if (room.setMicrophoneRule && room.hasPublishedMicrophone()) {
    const rule = microphoneRule();
    const applied = state.currentAppliedMicrophoneRule;
    if (!applied || applied.allowed !== rule.allowed || applied.pushToTalk !== rule.pushToTalk) {
      await room.setMicrophoneRule(rule);
      if (room !== state.currentRoom) return;
      state.currentAppliedMicrophoneRule = rule;
    }
  }
  const wanted = microphoneDecision();
  if (!room.hasPublishedMicrophone()) {
    state.currentAppliedMicrophoneEnabled = false;
    voice().setMuted(true);
    setLocalFlags({ isMuted: true, isSpeaking: false });
    return;
  }
  if (wanted === state.currentAppliedMicrophoneEnabled) return;
  await room.setMicrophoneEnabled(wanted);
  if (room !== state.currentRoom) return;
  state.currentAppliedMicrophoneEnabled = wanted;
  voice().setMuted(!wanted);
  setLocalFlags(wanted ? { isMuted: false, isSpeaking: state.localSpeakingHeard && !voice().isDeafened } : { isMuted: true, isSpeaking: false });
}

/**
 * Brings the room's microphone in line with the decision. One loop at a time: a request
 * while it runs is served by the running loop, so the last state wins and no two switches of
 * the microphone overlap.
 */
function requestMicrophoneSync(): Promise<void> {
  state.pendingMicrophoneEnabledSync = true;
  if (!state.microphoneEnabledSyncPromise) {
    state.microphoneEnabledSyncPromise = (async () => {
      try {
        while (state.pendingMicrophoneEnabledSync) {
          state.pendingMicrophoneEnabledSync = false;
          try {
            await applyMicrophoneDecision();
          } catch (error) {
            console.error("[voice] switching the microphone failed", error);
          }
        }
      } finally {
        state.microphoneEnabledSyncPromise = null;
      }
    })();
  }
  return state.microphoneEnabledSyncPromise;
}

// ---- room events ---------------------------------------------------------------------------

function isOwnEcho(identity: string): boolean {
  // The desktop host receives through a hidden second participant of the user.
  return identity === state.localIdentity || identity === `${state.localIdentity}-rx`;
}

function roomEvents(owner: () => MediaEngine | null): MediaEngineEvents {
  // Events of a room that is no longer the current one are late echoes of its teardown.
  const current = () => owner() !== null && owner() === state.currentRoom;
  return {
    participantJoined(info) {
      if (!current() || isOwnEcho(info.identity)) return;
      voice().addParticipant(participantFromRoom(info));
      applyPlaybackVolume(state.currentRoom!, info.identity);
    },
    participantLeft(identity) {
      if (!current() || isOwnEcho(identity)) return;
      voice().removeParticipant(identity);
    },
    participantChanged(identity, change) {
      if (!current()) return;
      if (identity !== state.localIdentity && isOwnEcho(identity)) return;
      const patch: Partial<VoiceParticipant> = {};
      if (change.microphoneEnabled !== undefined) patch.isMuted = !change.microphoneEnabled;
      // A closed microphone ends speaking at once, before the room's next speaker update.
      if (change.microphoneEnabled === false) patch.isSpeaking = false;
      if (change.speaking !== undefined) patch.isSpeaking = change.speaking;
      if (identity === state.localIdentity && voice().isMuted) patch.isSpeaking = false;
      voice().updateParticipant(identity, patch);
    },
    activeSpeakersChanged(identities) {
      if (!current()) return;
      const speaking = new Set(identities);
      const localMuted = voice().isMuted;
      for (const p of voice().participants) {
        const now = speaking.has(p.userId) && !(p.userId === state.localIdentity && localMuted);
        if (p.isSpeaking !== now) voice().updateParticipant(p.userId, { isSpeaking: now });
      }
    },
    localSpeaking(speaking) {
      if (!current()) return;
      state.localSpeakingHeard = speaking;
      const s = voice();
      setLocalFlags({ isSpeaking: speaking && !s.isMuted && !s.isDeafened });
    },
    qualityChanged(quality) {
      if (current()) voice().setConnectionQuality(quality);
    },
    disconnected() {
      if (!current()) return;
      // The room gave up by itself: the user did not leave, so the service is not told and
      // the room stays remembered for a reload.
      const room = state.currentRoom;
      forgetRoom();
      void room?.disconnect();
      voice().resetConnection();
    },
  };
}

function forgetRoom(): void {
  state.currentRoom = null;
  state.localIdentity = null;
  state.currentAppliedMicrophoneEnabled = null;
  state.currentAppliedMicrophoneRule = null;
  state.pendingMicrophoneEnabledSync = false;
  state.localSpeakingHeard = false;
  setManualMute(false);
  setPushToTalk(false);
}

// ---- join and leave ------------------------------------------------------------------------

function sendLeave(scope: VoiceScope, roomId: string): Promise<void> {
  const request = scope === "channel" ? voiceApi.leaveChannel(roomId) : conversationApi.leaveVoice(roomId);
  return request.catch((error: unknown) => console.warn("[voice] the leave request failed", error));
}

function activeRoomId(scope: VoiceScope): string | null {
  const s = voice();
  return scope === "channel" ? s.activeChannelId : s.activeConversationId;
}

async function join(scope: VoiceScope, roomId: string): Promise<void> {
  if (state.pendingLeave) await state.pendingLeave;
  const before = voice();
  if (before.activeScope === scope && activeRoomId(scope) === roomId) return;
  if (state.currentRoom || before.activeScope !== null) await leaveActiveVoiceSession();

  const attempt = ++state.attempt;
  const check = () => {
    if (attempt !== state.attempt) throw new Superseded();
  };
  voice().setConnecting(true);
  voice().setConnectionQuality("unknown");
  let room: MediaEngine | null = null;
  try {
    const answer: VoiceJoinResult =
      scope === "channel" ? await voiceApi.joinChannel(roomId) : await conversationApi.joinVoice(roomId);
    check();
    const caps = joinCapabilities(answer, scope);
    room = await engineFactory(roomEvents(() => room));
    check();
    state.currentRoom = room;
    state.localIdentity = (typeof answer.identity === "string" && answer.identity) || ownUserId();
    state.currentAppliedMicrophoneEnabled = null;
    state.currentAppliedMicrophoneRule = null;
    voice().setRoom(room);
    voice().setSessionPublishCapabilities(caps);

    const serverId = scope === "channel" ? serverOfChannel(roomId) : null;
    if (scope === "channel") {
      voice().setActiveChannel(roomId);
      const serverMuted = isServerMutedIn(serverId);
      voice().setServerMuted(serverMuted);
      voice().setMuted(serverMuted);
    } else {
      voice().setActiveConversation(roomId);
      voice().setMuted(false);
    }
    if (!caps.canPublishMicrophone) voice().setMuted(true);

    voice().setParticipants((Array.isArray(answer.participants) ? answer.participants : []).map(toVoiceParticipant));
    await room.connect({
      url: answer.url,
      token: answer.token,
      subscriberToken: typeof answer.subscriberToken === "string" ? answer.subscriberToken : null,
      publisherToken: typeof answer.publisherToken === "string" ? answer.publisherToken : null,
      identity: state.localIdentity ?? "",
      iceServers: Array.isArray(answer.iceServers) ? answer.iceServers : [],
      // In open-mic mode the rule is the whole decision; with push-to-talk the key decides the rest.
      microphoneEnabled: microphoneRule().allowed,
      pushToTalk: microphoneRule().pushToTalk,
      deafened: voice().isDeafened,
      channelId: scope === "channel" ? roomId : null,
      audio: audioProcessing(),
      inputDeviceId: useSettingsStore.getState().micDeviceId,
    });
    check();
    writeVoiceResumeRecord({ scope, roomId, serverId });

    const user = useAuthStore.getState().user;
    if (state.localIdentity) {
      voice().addParticipant({
        userId: state.localIdentity,
        displayName: user?.displayName || user?.username || state.localIdentity,
        avatarUrl: user?.avatarUrl ?? null,
        isMuted: voice().isMuted,
        isSpeaking: state.localSpeakingHeard && !voice().isMuted && !voice().isDeafened,
        isScreenSharing: false,
        screenShareLabel: null,
      });
    }
    voice().setConnectionQuality(room.localQuality());

    if (caps.canPublishMicrophone) {
      try {
        await room.startMicrophone();
        check();
        await requestMicrophoneSync();
        check();
      } catch (error) {
        if (error instanceof Superseded) throw error;
        console.error("[voice] the microphone could not be started", error);
        await room.stopMicrophone();
        check();
        voice().setMuted(true);
        setLocalFlags({ isMuted: true, isSpeaking: false });
        toast.info(translate("voice.service.joinMicFailed"));
      }
    } else {
      voice().setMuted(true);
      setLocalFlags({ isMuted: true, isSpeaking: false });
      toast.info(translate("voice.service.joinNoSpeak"));
    }

    for (const info of room.remoteParticipants()) {
      if (!isOwnEcho(info.identity)) voice().addParticipant(participantFromRoom(info));
    }
    // Everyone the room or the service lists, so a volume holds also for whoever's voice arrives later.
    for (const p of voice().participants) applyPlaybackVolume(room, p.userId);
  } catch (error) {
    // A join overtaken by a leave or another join fails in whatever way its room gives up
    // (the desktop host's rejects as "left while joining"); it is superseded all the same, and
    // its failure path would otherwise tell the service to leave the room the user is rejoining
    // and wipe the newer join's state.
    if (error instanceof Superseded || attempt !== state.attempt) {
      // Whoever overtook this join owns the store now; only the media is ours to drop.
      if (room && room !== state.currentRoom) await room.disconnect();
      return;
    }
    console.error("[voice] joining the room failed", error);
    if (room) await room.disconnect();
    if (state.currentRoom === room) forgetRoom();
    else {
      setManualMute(false);
      setPushToTalk(false);
    }
    await sendLeave(scope, roomId);
    removeVoiceResumeRecord();
    toast.error(translate(scope === "channel" ? "voice.service.channelJoinFailed" : "voice.service.conversationJoinFailed"));
    voice().resetConnection();
  } finally {
    if (attempt === state.attempt) voice().setConnecting(false);
  }
}

export function joinVoiceChannel(channelId: string): Promise<void> {
  return join("channel", channelId);
}

export function joinConversationVoice(conversationId: string): Promise<void> {
  return join("conversation", conversationId);
}

/** Leaves whatever room is active; the service is told, but its answer never holds the leave up. */
export function leaveActiveVoiceSession(): Promise<void> {
  const leaving = leave();
  state.pendingLeave = leaving;
  const done = () => {
    if (state.pendingLeave === leaving) state.pendingLeave = null;
  };
  leaving.then(done, done);
  return leaving;
}

async function leave(): Promise<void> {
  state.attempt += 1;
  const s = voice();
  const scope = s.activeScope;
  const roomId = scope ? activeRoomId(scope) : null;
  const room = state.currentRoom;
  forgetRoom();
  removeVoiceResumeRecord();
  if (room) await room.disconnect();
  if (scope && roomId) await sendLeave(scope, roomId);
  voice().resetConnection();
}

export const leaveVoiceChannel = leaveActiveVoiceSession;
export const leaveConversationVoice = leaveActiveVoiceSession;

// ---- the user's controls -------------------------------------------------------------------

export async function toggleSelfMute(): Promise<void> {
  if (!state.currentRoom) return;
  if (serverMutedNow()) {
    toast.info(translate("voice.service.serverMutedBlocked"));
    return;
  }
  if (!voice().canPublishMicrophone) {
    toast.info(translate("voice.service.noSpeakPermission"));
    return;
  }
  setManualMute(!state.manualMutePreference);
  await requestMicrophoneSync();
}

export async function toggleDeafen(): Promise<void> {
  const room = state.currentRoom;
  if (!room) return;
  const deafened = !voice().isDeafened;
  voice().setDeafened(deafened);
  if (deafened) setLocalFlags({ isSpeaking: false });
  const sync = requestMicrophoneSync();
  try {
    await room.setDeafened(deafened);
  } catch (error) {
    console.error("[voice] switching the room's sound failed", error);
  }
  await sync;
}

export async function setPushToTalkActive(held: boolean): Promise<void> {
  if (state.pushToTalkPressed === held) return;
  setPushToTalk(held);
  await requestMicrophoneSync();
}

/** Applies a server mute of the user, after their own member entry in that server was updated. */
export async function syncServerVoiceMuteState(serverId: string, muted: boolean): Promise<void> {
  if (!state.currentRoom) return;
  const s = voice();
  if (s.activeScope !== "channel" || serverOfChannel(s.activeChannelId) !== serverId) return;
  s.setServerMuted(muted);
  if (muted) {
    voice().setMuted(true);
    setLocalFlags({ isMuted: true, isSpeaking: false });
    toast.info(translate("voice.service.serverMutedStillListening"));
  }
  await requestMicrophoneSync();
}

/** Follows a change of the voice mode: leaving push-to-talk lets go of a held key. */
export async function voiceActivationModeChanged(): Promise<void> {
  if (useSettingsStore.getState().voiceActivationMode !== "push-to-talk") setPushToTalk(false);
  await requestMicrophoneSync();
}

// ---- conversation calls --------------------------------------------------------------------

export function pingConversationVoice(conversationId: string): Promise<void> {
  return conversationApi.pingVoice(conversationId);
}

export async function refreshConversationVoiceParticipants(conversationId: string): Promise<void> {
  let list: VoiceParticipant[] = [];
  try {
    const entries = await conversationApi.getVoiceParticipants(conversationId);
    list = (Array.isArray(entries) ? entries : []).map(toVoiceParticipant);
  } catch (error) {
    console.warn("[voice] the call's participants could not be loaded", error);
  }
  voice().setConversationParticipantsSnapshot([conversationId], { [conversationId]: list });
}

export type { VoiceResumeRecord };

import { voiceApi } from "../../../lib/api";
import { hostInvoke, hostListen, type Unlisten } from "../../../lib/bridge";
import type { ConnectionQuality } from "../../../lib/stores/useVoiceStore";
import type {
  AudioProcessing,
  MediaConnectRequest,
  MediaEngine,
  MediaEngineEvents,
  MicrophoneRule,
  RoomParticipantInfo,
} from "./mediaEngine";

export const HOST_VOICE_EVENT = "quorvel://voice";

/** One message of the host's media plane; `session` tells which join it belongs to. */
export interface HostVoiceEvent {
  session?: unknown;
  kind?: unknown;
  identity?: unknown;
  name?: unknown;
  speaking?: unknown;
  source?: unknown;
  muted?: unknown;
  quality?: unknown;
  reason?: unknown;
}

const QUALITIES: readonly ConnectionQuality[] = ["excellent", "good", "poor", "lost", "unknown"];

/** Longest wait for the host to report the room connected before the join counts as failed. */
const CONNECT_LIMIT_MS = 20_000;

/**
 * The room in the desktop host's native media plane (its web view has no WebRTC). The host
 * cannot tell the room when the microphone goes silent, so every switch is also reported to
 * the service, which mutes the published track for everyone else.
 */
export function createHostEngine(events: MediaEngineEvents): MediaEngine {
  const remotes = new Map<string, RoomParticipantInfo>();
  // The media server's word on a microphone can come before the participant's voice arrives.
  const microphones = new Map<string, boolean>();
  let session: number | null = null;
  let early: HostVoiceEvent[] = [];
  let unlisten: Unlisten | null = null;
  let channelId: string | null = null;
  let localIdentity = "";
  let quality: ConnectionQuality = "unknown";
  let connected = false;
  // Once the host holds a rule it switches the microphone itself, also on the push-to-talk key.
  let ruled = false;
  let ended = false;
  let connectWaiter: { resolve: () => void; reject: (error: Error) => void } | null = null;

  const handle = (event: HostVoiceEvent) => {
    const identity = typeof event.identity === "string" ? event.identity : null;
    switch (event.kind) {
      case "connected":
        connected = true;
        connectWaiter?.resolve();
        return;
      case "disconnected":
        if (!connected || connectWaiter) {
          connectWaiter?.reject(new Error(`the host could not join the room (${String(event.reason ?? "error")})`));
          return;
        }
        if (!ended && event.reason !== "left") {
          ended = true;
          events.disconnected();
        }
        return;
      case "participant-joined":
        if (!identity || identity === localIdentity) return;
        remotes.set(identity, {
          identity,
          name: typeof event.name === "string" ? event.name : null,
          microphoneEnabled: microphones.get(identity) ?? remotes.get(identity)?.microphoneEnabled ?? true,
          speaking: false,
        });
        events.participantJoined(remotes.get(identity)!);
        return;
      case "participant-left":
        if (!identity) return;
        remotes.delete(identity);
        events.participantLeft(identity);
        return;
      case "speaking": {
        if (!identity) return;
        const speaking = event.speaking === true;
        if (identity === localIdentity) events.localSpeaking(speaking);
        else {
          const known = remotes.get(identity);
          if (known) known.speaking = speaking;
          events.participantChanged(identity, { speaking });
        }
        return;
      }
      case "track-muted": {
        if (!identity || identity === localIdentity || event.source !== "microphone") return;
        const microphoneEnabled = event.muted !== true;
        microphones.set(identity, microphoneEnabled);
        const known = remotes.get(identity);
        if (known) known.microphoneEnabled = microphoneEnabled;
        events.participantChanged(identity, { microphoneEnabled });
        return;
      }
      case "quality":
        quality = QUALITIES.includes(event.quality as ConnectionQuality) ? (event.quality as ConnectionQuality) : "unknown";
        events.qualityChanged(quality);
        return;
      default:
        // "reconnecting" and kinds added later change nothing the room shows.
        return;
    }
  };

  const receive = (event: HostVoiceEvent) => {
    if (typeof event !== "object" || event === null) return;
    if (session === null) {
      // Events can overtake the answer of the join that started them.
      early.push(event);
      return;
    }
    if (event.session === session) handle(event);
  };

  const leaveSession = async (id: number) => {
    try {
      await hostInvoke("voice_leave", { session: id });
    } catch (error) {
      console.warn("[voice] the host could not leave the room", error);
    }
  };

  const reportMicrophone = (enabled: boolean) => {
    if (!channelId) return Promise.resolve();
    return voiceApi.setChannelMicrophone(channelId, enabled).catch((error: unknown) => {
      console.warn("[voice] telling the service about the microphone failed", error);
    });
  };

  return {
    kind: "host",

    async connect(request: MediaConnectRequest) {
      channelId = request.channelId;
      localIdentity = request.identity;
      unlisten = await hostListen<HostVoiceEvent>(HOST_VOICE_EVENT, receive);
      const reached = new Promise<void>((resolve, reject) => {
        connectWaiter = { resolve, reject };
      });
      // A leave can settle it before anything waits on it.
      reached.catch(() => undefined);
      const answer = await hostInvoke<{ session?: unknown }>("voice_join", {
        url: request.url,
        // The host sends and receives through two participants: the sending one must not be
        // allowed to receive, or the media server waits for it to.
        token: request.publisherToken ?? request.token,
        subscriberToken: request.subscriberToken,
        identity: request.identity,
        iceServers: request.iceServers,
        microphoneEnabled: request.microphoneEnabled,
        pushToTalk: request.pushToTalk,
        deafened: request.deafened,
        inputDeviceId: null,
        outputDeviceId: null,
        noiseSuppression: request.audio.noiseSuppression,
        inputGain: request.audio.inputGain,
        outputVolume: request.audio.outputVolume,
      });
      if (typeof answer?.session !== "number") throw new Error("the host answered the join without a session");
      session = answer.session;
      if (ended) {
        // Left before the host answered: the leave that went out could not name this session
        // and may even have reached the host first, so this one is ended by its number now.
        await leaveSession(session);
        throw new Error("the room was left while joining");
      }
      const waiting = early;
      early = [];
      for (const event of waiting) if (event.session === session) handle(event);
      let timer: ReturnType<typeof setTimeout> | undefined;
      try {
        await Promise.race([
          reached,
          new Promise<never>((_, reject) => {
            timer = setTimeout(() => reject(new Error("the host did not reach the room in time")), CONNECT_LIMIT_MS);
          }),
        ]);
      } finally {
        clearTimeout(timer);
        connectWaiter = null;
      }
    },

    remoteParticipants: () => [...remotes.values()].map((p) => ({ ...p })),
    localQuality: () => quality,

    // The host publishes the microphone from the start of the session.
    startMicrophone: async () => undefined,
    hasPublishedMicrophone: () => connected && !ended,

    async setMicrophoneEnabled(enabled) {
      if (!ruled) await hostInvoke("voice_set_microphone", { enabled });
      await reportMicrophone(enabled);
    },

    async setMicrophoneRule(rule: MicrophoneRule) {
      await hostInvoke("voice_set_microphone", { enabled: rule.allowed, pushToTalk: rule.pushToTalk });
      ruled = true;
    },

    async stopMicrophone() {
      ruled = false;
      try {
        await hostInvoke("voice_set_microphone", { enabled: false });
      } catch (error) {
        console.warn("[voice] silencing the host's microphone failed", error);
      }
      await reportMicrophone(false);
    },

    async setDeafened(deafened) {
      await hostInvoke("voice_set_deafened", { deafened });
    },

    async setParticipantVolume(identity, volume) {
      await hostInvoke("voice_set_participant_volume", { identity, volume: Math.min(2, Math.max(0, volume)) });
    },

    async setAudioProcessing(audio: AudioProcessing) {
      await hostInvoke("voice_set_noise_suppression", { enabled: audio.noiseSuppression });
      await hostInvoke("voice_set_levels", { inputGain: audio.inputGain, outputVolume: audio.outputVolume });
    },

    async disconnect() {
      ended = true;
      connectWaiter?.reject(new Error("the room was left while joining"));
      // Only this room's session: a newer join of the user may already be running in the host.
      // Before the host has answered the join there is no number yet; `connect` ends it then.
      if (session !== null) await leaveSession(session);
      unlisten?.();
      unlisten = null;
    },
  };
}

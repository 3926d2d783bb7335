import {
  ConnectionQuality as RoomQuality,
  LocalAudioTrack,
  Room,
  RoomEvent,
  Track,
  type Participant,
  type RemoteAudioTrack,
  type RemoteParticipant,
  type RemoteTrack,
  type TrackPublication,
} from "livekit-client";
import type { ConnectionQuality } from "../../../lib/stores/useVoiceStore";
import type { AudioProcessing, MediaConnectRequest, MediaEngine, MediaEngineEvents, RoomParticipantInfo } from "./mediaEngine";
import { buildNoiseSuppressionGraph, teardownNoiseSuppressionGraph } from "./noise/noiseSuppressionGraph";
import { startSpeakingMonitor } from "./speakingMonitor";

/**
 * The microphone as captured for a room: mono at 48 kHz, echo cancelled, without the
 * browser's own gain control or noise suppression (RNNoise does that when it is on).
 */
async function captureMicrophone(deviceId: string | null): Promise<MediaStreamTrack> {
  const audio: MediaTrackConstraints & { voiceIsolation?: boolean } = {
    autoGainControl: false,
    sampleRate: 48_000,
    channelCount: 1,
    echoCancellation: true,
    noiseSuppression: false,
    voiceIsolation: false,
    ...(deviceId ? { deviceId: { exact: deviceId } } : {}),
  };
  const stream = await navigator.mediaDevices.getUserMedia({ audio });
  const track = stream.getAudioTracks()[0];
  if (!track) throw new Error("the microphone gave no audio track");
  return track;
}

/** The suppressed form of the microphone, or the microphone itself when suppression cannot run. */
async function suppressed(raw: MediaStreamTrack): Promise<MediaStreamTrack> {
  const stream = await buildNoiseSuppressionGraph(new MediaStream([raw]));
  return stream.getAudioTracks()[0] ?? raw;
}

function quality(value: RoomQuality): ConnectionQuality {
  switch (value) {
    case RoomQuality.Excellent:
      return "excellent";
    case RoomQuality.Good:
      return "good";
    case RoomQuality.Poor:
      return "poor";
    case RoomQuality.Lost:
      return "lost";
    default:
      return "unknown";
  }
}

function describe(p: Participant): RoomParticipantInfo {
  return { identity: p.identity, name: p.name ?? null, microphoneEnabled: p.isMicrophoneEnabled, speaking: p.isSpeaking };
}

/** The room in the page's own WebRTC stack. */
export function createPageEngine(events: MediaEngineEvents): MediaEngine {
  // Remote voices play through their own audio elements. Chromium renders a remote WebRTC
  // track only for an audible element: routed into a shared Web Audio graph behind a muted
  // element (the room's Web Audio mixing) the track arrives silent wherever no sound device
  // drives playout, so the listener would hear nothing.
  const room = new Room({ dynacast: true, webAudioMix: false, adaptiveStream: false });
  const audioElements = new Map<string, HTMLMediaElement>();
  const volumes = new Map<string, number>();
  let outputVolume = 1;
  // An element plays at most at full volume; louder than that would need the shared audio
  // graph, which stays silent here (see above).
  const elementVolume = (identity: string) => Math.min(1, Math.max(0, (volumes.get(identity) ?? 1) * outputVolume));
  let localTrack: LocalAudioTrack | null = null;
  // What the microphone captured; the published track is this or its suppressed form.
  let rawTrack: MediaStreamTrack | null = null;
  let noiseSuppression = true;
  let inputDeviceId: string | null = null;
  // One switch of the published track at a time; the last setting wins.
  let switching: Promise<void> = Promise.resolve();
  let stopMonitor: (() => void) | null = null;
  let deafened = false;
  let leaving = false;
  let unlockAudio: (() => void) | null = null;

  const container = document.createElement("div");
  container.hidden = true;
  container.dataset.voiceAudio = "";

  const microphoneOf = (p: RemoteParticipant): RemoteAudioTrack | null => {
    const track = p.getTrackPublication(Track.Source.Microphone)?.track;
    return track && track.kind === Track.Kind.Audio ? (track as RemoteAudioTrack) : null;
  };

  const attach = (identity: string, track: RemoteAudioTrack) => {
    if (deafened) return;
    const existing = audioElements.get(identity);
    const element = existing ? track.attach(existing) : track.attach();
    element.autoplay = true;
    element.volume = elementVolume(identity);
    if (!existing) {
      audioElements.set(identity, element);
      if (!container.isConnected) document.body.append(container);
      container.append(element);
    }
  };

  const detach = (identity: string) => {
    const element = audioElements.get(identity);
    if (!element) return;
    audioElements.delete(identity);
    const p = room.remoteParticipants.get(identity);
    const track = p ? microphoneOf(p) : null;
    if (track) track.detach(element);
    element.remove();
  };

  const attachAll = () => {
    for (const p of room.remoteParticipants.values()) {
      const track = microphoneOf(p);
      if (track) attach(p.identity, track);
    }
  };

  const detachAll = () => {
    for (const identity of [...audioElements.keys()]) detach(identity);
  };

  const changed = (p: Participant) =>
    events.participantChanged(p.identity, { microphoneEnabled: p.isMicrophoneEnabled, speaking: p.isSpeaking });

  const isMicrophone = (publication: TrackPublication) => publication.source === Track.Source.Microphone;

  room
    .on(RoomEvent.ParticipantConnected, (p) => {
      events.participantJoined(describe(p));
      const track = microphoneOf(p);
      if (track) attach(p.identity, track);
    })
    .on(RoomEvent.ParticipantDisconnected, (p) => {
      detach(p.identity);
      events.participantLeft(p.identity);
    })
    .on(RoomEvent.ActiveSpeakersChanged, (speakers) => events.activeSpeakersChanged(speakers.map((s) => s.identity)))
    .on(RoomEvent.TrackMuted, (_publication, p) => changed(p))
    .on(RoomEvent.TrackUnmuted, (_publication, p) => changed(p))
    .on(RoomEvent.TrackPublished, (_publication, p) => changed(p))
    .on(RoomEvent.TrackUnpublished, (_publication, p) => changed(p))
    .on(RoomEvent.TrackSubscribed, (track: RemoteTrack, publication, p) => {
      if (isMicrophone(publication) && track.kind === Track.Kind.Audio) attach(p.identity, track as RemoteAudioTrack);
      changed(p);
    })
    .on(RoomEvent.TrackUnsubscribed, (_track, publication, p) => {
      if (isMicrophone(publication)) detach(p.identity);
    })
    .on(RoomEvent.ConnectionQualityChanged, (value, p) => {
      if (p.identity === room.localParticipant.identity) events.qualityChanged(quality(value));
    })
    .on(RoomEvent.AudioPlaybackStatusChanged, () => {
      // Without a gesture on the page the shared audio graph stays silent: the next click starts it.
      if (room.canPlaybackAudio || unlockAudio) return;
      unlockAudio = () => {
        document.removeEventListener("pointerdown", unlock, true);
        document.removeEventListener("keydown", unlock, true);
        unlockAudio = null;
      };
      const unlock = () => {
        unlockAudio?.();
        room.startAudio().catch((error: unknown) => console.warn("[voice] starting playback failed", error));
      };
      document.addEventListener("pointerdown", unlock, true);
      document.addEventListener("keydown", unlock, true);
    })
    .on(RoomEvent.Disconnected, () => {
      if (leaving) return;
      events.disconnected();
    });
  room.localParticipant.on("isSpeakingChanged", () => changed(room.localParticipant));

  const stopLocal = async () => {
    stopMonitor?.();
    stopMonitor = null;
    const track = localTrack;
    const raw = rawTrack;
    localTrack = null;
    rawTrack = null;
    try {
      if (track && room.localParticipant.getTrackPublication(Track.Source.Microphone)) {
        await room.localParticipant.unpublishTrack(track, true);
      }
    } catch (error) {
      console.warn("[voice] unpublishing the microphone failed", error);
    } finally {
      track?.stop();
      raw?.stop();
      teardownNoiseSuppressionGraph();
    }
  };

  // Noise suppression switched while connected: the same publication gets the other track.
  const switchNoiseSuppression = (enabled: boolean) => {
    switching = switching.then(async () => {
      const track = localTrack;
      const raw = rawTrack;
      if (!track || !raw || enabled === noiseSuppression) return;
      const previous = track.mediaStreamTrack;
      const next = enabled ? await suppressed(raw) : raw;
      try {
        await track.replaceTrack(next, true);
      } catch (error) {
        console.error("[voice] switching noise suppression failed", error);
        if (next !== raw) teardownNoiseSuppressionGraph();
        return;
      }
      noiseSuppression = enabled;
      if (previous !== raw && previous !== next) previous.stop();
      if (next === raw) teardownNoiseSuppressionGraph();
    });
    return switching;
  };

  return {
    kind: "page",

    async connect(request: MediaConnectRequest) {
      deafened = request.deafened;
      outputVolume = request.audio.outputVolume;
      noiseSuppression = request.audio.noiseSuppression;
      inputDeviceId = request.inputDeviceId;
      await room.connect(request.url, request.token, {
        autoSubscribe: true,
        // ICE servers come from the service's configuration, never from the media server's defaults.
        rtcConfig: {
          iceServers: request.iceServers.map((s) => ({
            urls: s.urls,
            ...(s.username ? { username: s.username } : {}),
            ...(s.credential ? { credential: s.credential } : {}),
          })),
        },
      });
      attachAll();
    },

    remoteParticipants: () => [...room.remoteParticipants.values()].map(describe),
    localQuality: () => quality(room.localParticipant.connectionQuality),

    async startMicrophone() {
      const raw = await captureMicrophone(inputDeviceId);
      rawTrack = raw;
      // The published track is handed over as given: muting only disables it, since the
      // suppressor keeps reading the microphone behind it.
      const track = new LocalAudioTrack(noiseSuppression ? await suppressed(raw) : raw, undefined, true);
      localTrack = track;
      await room.localParticipant.publishTrack(track, { source: Track.Source.Microphone, name: "microphone", dtx: true });
      stopMonitor = startSpeakingMonitor(raw, (speaking) => events.localSpeaking(speaking));
    },

    hasPublishedMicrophone: () => localTrack !== null && room.localParticipant.getTrackPublication(Track.Source.Microphone) !== undefined,

    async setMicrophoneEnabled(enabled) {
      if (!localTrack) return;
      if (enabled) await localTrack.unmute();
      else await localTrack.mute();
    },

    stopMicrophone: stopLocal,

    async setDeafened(value) {
      deafened = value;
      if (value) detachAll();
      else attachAll();
    },

    async setParticipantVolume(identity, volume) {
      volumes.set(identity, volume);
      const element = audioElements.get(identity);
      if (element) element.volume = elementVolume(identity);
    },

    async setAudioProcessing(audio: AudioProcessing) {
      outputVolume = audio.outputVolume;
      for (const [identity, element] of audioElements) element.volume = elementVolume(identity);
      if (localTrack) await switchNoiseSuppression(audio.noiseSuppression);
      else noiseSuppression = audio.noiseSuppression;
    },

    async disconnect() {
      leaving = true;
      unlockAudio?.();
      detachAll();
      container.remove();
      await stopLocal();
      try {
        await room.disconnect();
      } catch (error) {
        console.warn("[voice] leaving the room failed", error);
      }
    },
  };
}

import type { IceServerEntry } from "../../../lib/records";
import type { ConnectionQuality } from "../../../lib/stores/useVoiceStore";

/** A participant as the media room reports it: identity is the user id, name the display name. */
export interface RoomParticipantInfo {
  identity: string;
  name: string | null;
  microphoneEnabled: boolean;
  speaking: boolean;
}

/** How the user's own sound is shaped, from the settings. */
export interface AudioProcessing {
  noiseSuppression: boolean;
  /** microphone gain, 0..2 (1 = as captured) */
  inputGain: number;
  /** playback volume, 0..1 */
  outputVolume: number;
}

/**
 * The microphone decision apart from the push-to-talk key, for a media plane that sees the key
 * itself (the desktop host grabs it): `allowed` is false while muted, deafened, server-muted or
 * without the right to speak; with `pushToTalk` the key decides the rest.
 */
export interface MicrophoneRule {
  allowed: boolean;
  pushToTalk: boolean;
}

export interface MediaConnectRequest {
  url: string;
  token: string;
  subscriberToken: string | null;
  /** the send-only form of `token`, for a media plane whose sending connection never receives */
  publisherToken: string | null;
  identity: string;
  iceServers: IceServerEntry[];
  /** the microphone state the session should start in (the host publishes from the start) */
  microphoneEnabled: boolean;
  /** push-to-talk mode: `microphoneEnabled` only allows the microphone, the key opens it */
  pushToTalk: boolean;
  deafened: boolean;
  /** the channel whose published microphone others see muted or not; null for conversations */
  channelId: string | null;
  audio: AudioProcessing;
  /** the microphone to capture where the page captures it itself; null: the default */
  inputDeviceId: string | null;
}

/** What the media room tells the voice service. Every callback may arrive at any time after `connect` starts. */
export interface MediaEngineEvents {
  participantJoined(info: RoomParticipantInfo): void;
  participantLeft(identity: string): void;
  /** microphone or speaking state of one participant (local or remote) changed */
  participantChanged(identity: string, change: { microphoneEnabled?: boolean; speaking?: boolean }): void;
  activeSpeakersChanged(identities: string[]): void;
  /** the local user's speaking level crossed the threshold either way */
  localSpeaking(speaking: boolean): void;
  qualityChanged(quality: ConnectionQuality): void;
  /** the room ended by itself (its own reconnection attempts failed, or the server closed it) */
  disconnected(): void;
}

/**
 * One voice room, as the voice service drives it. Two implementations exist: the page's own
 * WebRTC stack, and the desktop host's native media plane reached over the bridge.
 */
export interface MediaEngine {
  readonly kind: "page" | "host";
  connect(request: MediaConnectRequest): Promise<void>;
  /** participants other than the user already in the room once connected */
  remoteParticipants(): RoomParticipantInfo[];
  localQuality(): ConnectionQuality;
  /** capture and publish the microphone; rejects when capture or publishing fails */
  startMicrophone(): Promise<void>;
  hasPublishedMicrophone(): boolean;
  setMicrophoneEnabled(enabled: boolean): Promise<void>;
  /** only for a media plane that applies the push-to-talk key itself; sent whenever the rule changes */
  setMicrophoneRule?(rule: MicrophoneRule): Promise<void>;
  /** unpublish and stop every local audio track; never rejects */
  stopMicrophone(): Promise<void>;
  /** deafened: no remote audio plays and none is attached for newcomers */
  setDeafened(deafened: boolean): Promise<void>;
  /** volume 0..2 of one remote participant's voice (0: muted for this user only); kept for one not here yet */
  setParticipantVolume(identity: string, volume: number): Promise<void>;
  /** applies changed settings to the running room */
  setAudioProcessing(audio: AudioProcessing): Promise<void>;
  /** remove every remote audio element, stop local tracks and leave the room; never rejects */
  disconnect(): Promise<void>;
}

export type MediaEngineFactory = (events: MediaEngineEvents) => Promise<MediaEngine>;

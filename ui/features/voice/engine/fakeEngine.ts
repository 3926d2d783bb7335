// Test support. The media room is the seam between the voice service and WebRTC: unit tests
// drive the service through this scripted room (no media plane runs under jsdom); the real
// rooms are exercised end to end against a LiveKit server in Chromium.
import type { ConnectionQuality } from "../../../lib/stores/useVoiceStore";
import type {
  AudioProcessing,
  MediaConnectRequest,
  MediaEngine,
  MediaEngineEvents,
  MicrophoneRule,
  RoomParticipantInfo,
} from "./mediaEngine";

export interface FakeEngineScript {
  /** participants already in the room when it connects */
  remotes?: RoomParticipantInfo[];
  connectFails?: boolean;
  microphoneFails?: boolean;
  /** hold every microphone switch until `release` is called */
  holdSwitches?: boolean;
  /** report the user speaking while connecting, once, as a media plane that reports changes only */
  speakingWhileConnecting?: boolean;
  /** the first connect waits until the room is left, then fails as the desktop host's does */
  holdFirstConnect?: boolean;
}

export class FakeEngine implements MediaEngine {
  readonly kind = "page" as const;
  connected: MediaConnectRequest | null = null;
  published = false;
  micEnabled: boolean | null = null;
  deafened = false;
  disconnects = 0;
  /** every microphone switch asked for, in order */
  switches: boolean[] = [];
  inFlight = 0;
  maxInFlight = 0;
  private held: (() => void)[] = [];
  private abandon: ((error: Error) => void) | null = null;

  constructor(
    readonly events: MediaEngineEvents,
    private readonly script: FakeEngineScript = {},
  ) {}

  async connect(request: MediaConnectRequest): Promise<void> {
    if (this.script.connectFails) throw new Error("the room refused the token");
    if (this.script.holdFirstConnect) {
      this.script.holdFirstConnect = false;
      await new Promise<void>((_, reject) => (this.abandon = reject));
    }
    this.connected = request;
    this.deafened = request.deafened;
    this.audio = request.audio;
    if (this.script.speakingWhileConnecting) this.events.localSpeaking(true);
  }

  remoteParticipants(): RoomParticipantInfo[] {
    return this.script.remotes ?? [];
  }

  localQuality(): ConnectionQuality {
    return "good";
  }

  async startMicrophone(): Promise<void> {
    if (this.script.microphoneFails) throw new Error("permission denied");
    this.published = true;
  }

  hasPublishedMicrophone(): boolean {
    return this.published;
  }

  async setMicrophoneEnabled(enabled: boolean): Promise<void> {
    this.switches.push(enabled);
    this.inFlight += 1;
    this.maxInFlight = Math.max(this.maxInFlight, this.inFlight);
    if (this.script.holdSwitches) await new Promise<void>((resolve) => this.held.push(resolve));
    this.inFlight -= 1;
    this.micEnabled = enabled;
  }

  /** lets the held microphone switches finish */
  release(): void {
    const waiting = this.held;
    this.held = [];
    for (const resolve of waiting) resolve();
  }

  async stopMicrophone(): Promise<void> {
    this.published = false;
    this.micEnabled = null;
  }

  async setDeafened(deafened: boolean): Promise<void> {
    this.deafened = deafened;
  }

  /** every microphone rule given, in order (as a media plane that sees the push-to-talk key itself) */
  rules: MicrophoneRule[] = [];

  async setMicrophoneRule(rule: MicrophoneRule): Promise<void> {
    this.rules.push(rule);
  }

  /** the last volume asked for each identity */
  volumes = new Map<string, number>();
  audio: AudioProcessing | null = null;

  async setParticipantVolume(identity: string, volume: number): Promise<void> {
    this.volumes.set(identity, volume);
  }

  async setAudioProcessing(audio: AudioProcessing): Promise<void> {
    this.audio = audio;
  }

  async disconnect(): Promise<void> {
    this.abandon?.(new Error("the room was left while joining"));
    this.abandon = null;
    this.disconnects += 1;
    this.published = false;
  }
}

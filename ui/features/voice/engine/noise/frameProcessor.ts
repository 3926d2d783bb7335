// The audio-thread half of noise suppression: 128-sample render quanta in, 480-sample frames
// (10 ms at 48 kHz) out to the main thread for RNNoise and back, without ever waiting. Kept free
// of audio-thread globals so that it can be tested on its own; the worklet wraps it.

export const FRAME_SIZE = 480;
/** Frames queued after the one due before its unprocessed copy plays instead. */
export const TARGET_DELAY_FRAMES = 2;
/** Frames in flight beyond which new ones skip processing. */
export const MAX_PENDING_FRAMES = 6;

export type ToMainThread = { type: "process"; id: number; buffer: ArrayBuffer };
export type FromMainThread = { type: "processed"; id: unknown; buffer: ArrayBuffer } | { type: "toggle"; enabled: boolean };

export class FrameProcessor {
  enabled = true;
  pending = 0;
  nextFrameId = 0;
  nextOutputFrameId = 0;
  readonly readyFrames = new Map<number, Float32Array>();
  readonly fallbackFrames = new Map<number, Float32Array>();
  private input = new Float32Array(FRAME_SIZE);
  private inputFill = 0;
  private playing: Float32Array | null = null;
  private readIndex = 0;

  constructor(private readonly post: (message: ToMainThread, transfer: ArrayBuffer[]) => void) {}

  /** One render call: input and output of the first channel; missing either, nothing happens. */
  process(input: Float32Array | undefined, output: Float32Array | undefined): boolean {
    if (!input || !output) return true;
    for (let i = 0; i < input.length; i += 1) {
      this.loadFrame();
      if (this.playing) {
        output[i] = this.playing[this.readIndex]!;
        this.readIndex += 1;
      } else {
        output[i] = 0;
      }
      this.input[this.inputFill] = input[i]!;
      this.inputFill += 1;
      if (this.inputFill === FRAME_SIZE) {
        this.queue(this.input.slice());
        this.inputFill = 0;
      }
    }
    return true;
  }

  receive(message: FromMainThread): void {
    if (message.type === "toggle") {
      this.enabled = message.enabled;
      return;
    }
    if (message.type !== "processed") return;
    this.pending = Math.max(0, this.pending - 1);
    const id = message.id;
    // A frame whose slot was already played from its unprocessed copy is dropped.
    if (typeof id !== "number" || id < this.nextOutputFrameId) return;
    this.readyFrames.set(id, new Float32Array(message.buffer));
    this.fallbackFrames.delete(id);
  }

  private queue(frame: Float32Array): void {
    const id = this.nextFrameId;
    this.nextFrameId += 1;
    if (!this.enabled || this.pending >= MAX_PENDING_FRAMES) {
      this.readyFrames.set(id, frame);
      return;
    }
    this.fallbackFrames.set(id, frame);
    const copy = frame.slice();
    this.post({ type: "process", id, buffer: copy.buffer }, [copy.buffer]);
    this.pending += 1;
  }

  private loadFrame(): void {
    if (this.playing && this.readIndex < this.playing.length) return;
    this.playing = null;
    const id = this.nextOutputFrameId;
    let frame = this.readyFrames.get(id);
    // Frames are never skipped: the due one waits for its processed copy until enough newer
    // frames have been queued behind it, then plays unprocessed.
    if (!frame && this.nextFrameId - id > TARGET_DELAY_FRAMES) frame = this.fallbackFrames.get(id);
    if (!frame) return;
    this.readyFrames.delete(id);
    this.fallbackFrames.delete(id);
    this.playing = frame;
    this.readIndex = 0;
    this.nextOutputFrameId += 1;
  }
}

import { FRAME_SIZE } from "./frameProcessor";

/** The parts of the RNNoise WebAssembly module this program uses. */
export interface RnnoiseModule {
  HEAPF32: Float32Array;
  _malloc(bytes: number): number;
  _free(pointer: number): void;
  _rnnoise_create(model: number): number;
  _rnnoise_destroy(state: number): void;
  _rnnoise_process_frame(state: number, output: number, input: number): number;
}

/** One RNNoise state with its two frame buffers in the module's memory. */
export class DenoiseState {
  private state = 0;
  private input = 0;
  private output = 0;

  constructor(private readonly module: RnnoiseModule) {
    this.state = module._rnnoise_create(0);
    this.input = module._malloc(FRAME_SIZE * 4);
    this.output = module._malloc(FRAME_SIZE * 4);
    if (!this.state || !this.input || !this.output) {
      this.destroy();
      throw new Error("Failed to allocate DenoiseState or PCM buffers.");
    }
  }

  /** Denoises one frame of samples in the 16-bit range, in place; returns the voice probability. */
  processFrame(frame: Float32Array): number {
    if (!this.state) throw new Error("This denoise state has already been destroyed.");
    if (frame.length !== FRAME_SIZE) throw new Error(`Expected frame size ${FRAME_SIZE}, but got ${frame.length}`);
    // The heap view is taken each time: the module's memory can grow and replace it.
    this.module.HEAPF32.set(frame, this.input >> 2);
    const probability = this.module._rnnoise_process_frame(this.state, this.output, this.input);
    frame.set(this.module.HEAPF32.subarray(this.output >> 2, (this.output >> 2) + FRAME_SIZE));
    return probability;
  }

  destroy(): void {
    if (this.state) this.module._rnnoise_destroy(this.state);
    if (this.input) this.module._free(this.input);
    if (this.output) this.module._free(this.output);
    this.state = this.input = this.output = 0;
  }
}

import { describe, expect, it } from "vitest";
import { DenoiseState, type RnnoiseModule } from "./denoiseState";

// RNNoise itself runs only in a browser (the end-to-end test measures it); here a stand-in
// module that halves every sample shows what the wrapper does around it.
function fakeModule(allocations: number[] = [16, 4096, 8192]) {
  const heap = new Float32Array(8192);
  const freed: number[] = [];
  const queue = [...allocations];
  const module: RnnoiseModule = {
    HEAPF32: heap,
    _rnnoise_create: () => queue.shift() ?? 0,
    _malloc: () => queue.shift() ?? 0,
    _free: (p) => freed.push(p),
    _rnnoise_destroy: (p) => freed.push(p),
    _rnnoise_process_frame: (_state, output, input) => {
      for (let i = 0; i < 480; i += 1) heap[(output >> 2) + i] = heap[(input >> 2) + i]! / 2;
      return 0.9;
    },
  };
  return { module, freed };
}

describe("a denoise state", () => {
  it("processes a frame in place and releases its memory once", () => {
    const { module, freed } = fakeModule();
    const state = new DenoiseState(module);
    const frame = new Float32Array(480).fill(1000);
    expect(state.processFrame(frame)).toBe(0.9);
    expect(frame[479]).toBe(500);
    state.destroy();
    state.destroy();
    expect(freed).toEqual([16, 4096, 8192]);
    expect(() => state.processFrame(frame)).toThrow("This denoise state has already been destroyed.");
  });

  it("refuses a frame of the wrong size, and fails to start without memory, releasing what it got", () => {
    const state = new DenoiseState(fakeModule().module);
    expect(() => state.processFrame(new Float32Array(128))).toThrow("Expected frame size 480, but got 128");
    const short = fakeModule([16, 4096, 0]);
    expect(() => new DenoiseState(short.module)).toThrow("Failed to allocate DenoiseState or PCM buffers.");
    expect(short.freed).toEqual([16, 4096]);
  });
});

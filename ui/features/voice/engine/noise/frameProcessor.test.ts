import { describe, expect, it } from "vitest";
import { FRAME_SIZE, FrameProcessor, type ToMainThread } from "./frameProcessor";

// A stream of samples whose value tells which frame and position it came from, so the output
// shows exactly which frames played, in which form, and in what order.
const sample = (frame: number, index: number) => frame + index / 1000;

function rig() {
  const sent: ToMainThread[] = [];
  const processor = new FrameProcessor((message) => sent.push(message));
  let written = 0;
  const output: number[] = [];
  /** feeds `frames` whole frames in 128-sample render calls (the last call shorter) */
  const feed = (frames: number) => {
    let left = frames * FRAME_SIZE;
    while (left > 0) {
      const size = Math.min(128, left);
      const input = new Float32Array(size);
      for (let i = 0; i < size; i += 1) {
        const n = written + i;
        input[i] = sample(Math.floor(n / FRAME_SIZE), n % FRAME_SIZE);
      }
      const out = new Float32Array(size);
      expect(processor.process(input, out)).toBe(true);
      output.push(...out);
      written += size;
      left -= size;
    }
  };
  /** the main thread answers frame `id` with its samples negated */
  const answer = (id: number) => {
    const message = sent.find((m) => m.id === id)!;
    const frame = new Float32Array(message.buffer);
    for (let i = 0; i < frame.length; i += 1) frame[i] = -frame[i]!;
    processor.receive({ type: "processed", id, buffer: message.buffer });
  };
  /** which frame each played frame slot came from: +n processed, -n... unprocessed as "u<n>", silence "0" */
  const played = () => {
    const slots: string[] = [];
    for (let at = 0; at + FRAME_SIZE <= output.length; at += FRAME_SIZE) {
      const first = output[at + 1]!;
      if (first === 0) slots.push("-");
      else if (first < 0) slots.push(`p${Math.round(-first)}`);
      else slots.push(`u${Math.round(first)}`);
    }
    return slots;
  };
  return { processor, sent, feed, answer, output, played };
}

describe("the noise suppressor's frame queue", () => {
  it("plays processed frames one frame behind the input when the main thread keeps up", () => {
    const r = rig();
    r.feed(1);
    r.answer(0);
    r.feed(1);
    r.answer(1);
    r.feed(1);
    expect(r.played()).toEqual(["-", "p0", "p1"]);
    expect(r.processor.pending).toBe(1);
  });

  it("with the main thread stalled, plays the due frame unprocessed once two more are queued, and drops its late answer", () => {
    const r = rig();
    r.feed(4);
    // Frame 0 waited while frames 1 and 2 were queued, then played from its own copy.
    expect(r.played().slice(0, 4)).toEqual(["-", "-", "-", "u0"]);
    r.answer(0);
    expect(r.processor.readyFrames.has(0)).toBe(false);
    expect(r.processor.pending).toBe(3);
    r.answer(1);
    r.feed(1);
    expect(r.played().at(-1)).toBe("p1");
  });

  it("once six frames are in flight, new frames skip processing", () => {
    const r = rig();
    r.feed(8);
    expect(r.sent.map((m) => m.id)).toEqual([0, 1, 2, 3, 4, 5]);
    expect(r.processor.pending).toBe(6);
    expect([...r.processor.readyFrames.keys()]).toEqual([6, 7]);
  });

  it("switched off, frames go straight through unprocessed; switched on again, they are sent", () => {
    const r = rig();
    r.processor.receive({ type: "toggle", enabled: false });
    r.feed(3);
    expect(r.sent).toEqual([]);
    expect(r.played()).toEqual(["-", "u0", "u1"]);
    r.processor.receive({ type: "toggle", enabled: true });
    r.feed(1);
    expect(r.sent.map((m) => m.id)).toEqual([3]);
  });

  it("a render call without an input or output channel does nothing and keeps the processor alive", () => {
    const r = rig();
    expect(r.processor.process(undefined, new Float32Array(128))).toBe(true);
    expect(r.processor.process(new Float32Array(128), undefined)).toBe(true);
    expect(r.processor.nextFrameId).toBe(0);
  });

  it("ignores answers without a frame number and never lets the count of frames in flight go below zero", () => {
    const r = rig();
    r.processor.receive({ type: "processed", id: "x", buffer: new ArrayBuffer(FRAME_SIZE * 4) });
    expect(r.processor.pending).toBe(0);
    expect(r.processor.readyFrames.size).toBe(0);
  });
});

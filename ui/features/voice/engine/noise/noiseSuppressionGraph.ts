import workletUrl from "./rnnoiseWorklet.ts?worker&url";
import { DenoiseState, type RnnoiseModule } from "./denoiseState";
import { FRAME_SIZE, type FromMainThread, type ToMainThread } from "./frameProcessor";

let runtime: Promise<RnnoiseModule> | null = null;

/**
 * The RNNoise runtime, loaded on first use only: the cheap build that fetches its WebAssembly
 * beside the bundle (the package's root would inline a second, base64 copy).
 */
function loadRuntime(): Promise<RnnoiseModule> {
  runtime ??= Promise.all([import("@jitsi/rnnoise-wasm/dist/rnnoise.js"), import("@jitsi/rnnoise-wasm/dist/rnnoise.wasm?url")])
    .then(([factory, wasm]) => factory.default({ locateFile: () => wasm.default }) as Promise<RnnoiseModule>)
    .catch((error: unknown) => {
      runtime = null;
      throw error;
    });
  return runtime;
}

interface Graph {
  context: AudioContext;
  source: MediaStreamAudioSourceNode;
  processor: AudioWorkletNode;
  destination: MediaStreamAudioDestinationNode;
  denoise: DenoiseState;
}

let current: Graph | null = null;

/** Tears down the graph, if any: the denoise state, the processor's port, the nodes and the audio graph. */
export function teardownNoiseSuppressionGraph(): void {
  const graph = current;
  current = null;
  if (!graph) return;
  graph.denoise.destroy();
  graph.processor.port.onmessage = null;
  graph.processor.port.close();
  graph.source.disconnect();
  graph.processor.disconnect();
  graph.destination.disconnect();
  graph.context.close().catch(() => undefined);
}

/**
 * The microphone with noise suppressed, as a stream; the input itself when the graph cannot be
 * built (the call never fails: the raw microphone is the fallback).
 */
export async function buildNoiseSuppressionGraph(input: MediaStream): Promise<MediaStream> {
  teardownNoiseSuppressionGraph();
  let context: AudioContext | null = null;
  let denoise: DenoiseState | null = null;
  try {
    const module = await loadRuntime();
    denoise = new DenoiseState(module);
    context = new AudioContext({ sampleRate: 48_000, latencyHint: "interactive" });
    await context.audioWorklet.addModule(workletUrl);
    if (context.state === "suspended") await context.resume();
    const source = context.createMediaStreamSource(input);
    const processor = new AudioWorkletNode(context, "rnnoise-processor", {
      numberOfInputs: 1,
      numberOfOutputs: 1,
      outputChannelCount: [1],
    });
    const destination = context.createMediaStreamDestination();
    const state = denoise;
    processor.port.onmessage = (event: MessageEvent<ToMainThread>) => {
      const message = event.data;
      if (message?.type !== "process" || current?.denoise !== state) return;
      const frame = new Float32Array(message.buffer);
      if (frame.length !== FRAME_SIZE) return;
      for (let i = 0; i < frame.length; i += 1) frame[i] = Math.max(-32768, Math.min(32767, frame[i]! * 32768));
      state.processFrame(frame);
      for (let i = 0; i < frame.length; i += 1) frame[i] = Math.max(-1, Math.min(1, frame[i]! / 32768));
      const reply: FromMainThread = { type: "processed", id: message.id, buffer: message.buffer };
      processor.port.postMessage(reply, [message.buffer]);
    };
    source.connect(processor);
    processor.connect(destination);
    current = { context, source, processor, destination, denoise };
    processor.port.postMessage({ type: "toggle", enabled: true } satisfies FromMainThread);
    return destination.stream;
  } catch (error) {
    console.warn("[RNNoise] AudioWorklet başlatılamadı, bypass:", error);
    if (!current) {
      denoise?.destroy();
      context?.close().catch(() => undefined);
    }
    teardownNoiseSuppressionGraph();
    return input;
  }
}

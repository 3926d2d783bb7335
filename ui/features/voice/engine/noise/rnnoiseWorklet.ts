// The noise-suppression processor on the audio thread ("rnnoise-processor"). Built as a file of
// its own and loaded into the audio graph by the main thread.
import { FrameProcessor, type FromMainThread } from "./frameProcessor";

declare abstract class AudioWorkletProcessor {
  readonly port: MessagePort;
  abstract process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean;
}
declare function registerProcessor(name: string, processor: new () => AudioWorkletProcessor): void;

class RNNoiseProcessor extends AudioWorkletProcessor {
  private readonly frames = new FrameProcessor((message, transfer) => this.port.postMessage(message, transfer));

  constructor() {
    super();
    this.port.onmessage = (event: MessageEvent<FromMainThread>) => this.frames.receive(event.data);
  }

  process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean {
    return this.frames.process(inputs[0]?.[0], outputs[0]?.[0]);
  }
}

registerProcessor("rnnoise-processor", RNNoiseProcessor);

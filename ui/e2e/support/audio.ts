// Sound for voice tests in Chromium: a tone file for the fake microphone (the media server
// counts a speaker only on sustained sound, which the built-in beeps are not), and a reading
// of the audio that arrives from the room through the page's own peer connections.
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import type { Page } from "playwright-core";

/** 48 kHz mono 16-bit PCM of the given samples (-1..1); Chromium loops it. */
export function wave(values: Float32Array): Buffer {
  const rate = 48_000;
  const samples = values.length;
  const out = Buffer.alloc(44 + samples * 2);
  out.write("RIFF", 0);
  out.writeUInt32LE(36 + samples * 2, 4);
  out.write("WAVEfmt ", 8);
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write("data", 36);
  out.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i += 1) out.writeInt16LE(Math.round(32_767 * Math.max(-1, Math.min(1, values[i]!))), 44 + i * 2);
  return out;
}

/** Two seconds of a 440 Hz tone at half scale. */
export function toneWave(): Buffer {
  const values = new Float32Array(96_000);
  for (let i = 0; i < values.length; i += 1) values[i] = 0.49 * Math.sin((2 * Math.PI * 440 * i) / 48_000);
  return wave(values);
}

/** A tone file in a folder of its own; `remove` deletes both. */
export async function toneFile(): Promise<{ file: string; remove(): Promise<void> }> {
  const folder = await mkdtemp(path.join(tmpdir(), "quorvel-tone-"));
  const file = path.join(folder, "tone.wav");
  await writeFile(file, toneWave());
  return { file, remove: () => rm(folder, { recursive: true, force: true }) };
}

/** An init script: keeps every peer connection the page makes, so a test can read what arrives. */
export function recordPeerConnections(): void {
  const seen: RTCPeerConnection[] = [];
  (window as unknown as { peerConnections: RTCPeerConnection[] }).peerConnections = seen;
  const Original = window.RTCPeerConnection;
  window.RTCPeerConnection = class extends Original {
    constructor(...args: ConstructorParameters<typeof RTCPeerConnection>) {
      super(...args);
      seen.push(this);
    }
  } as typeof RTCPeerConnection;
}

/** The loudest level of audio arriving from the room right now (0 is silence). */
export function receivedAudioLevel(page: Page): Promise<number> {
  return page.evaluate(async () => {
    let loudest = 0;
    for (const pc of (window as unknown as { peerConnections: RTCPeerConnection[] }).peerConnections) {
      if (pc.connectionState === "closed") continue;
      const stats = await pc.getStats();
      stats.forEach((report: { type: string; kind?: string; audioLevel?: number }) => {
        if (report.type === "inbound-rtp" && report.kind === "audio") loudest = Math.max(loudest, report.audioLevel ?? 0);
      });
    }
    return loudest;
  });
}

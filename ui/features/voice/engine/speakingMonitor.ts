/** Loudness above which the user counts as speaking (root mean square of the samples). */
export const SPEAKING_RMS_THRESHOLD = 0.018;
/** How long the user keeps counting as speaking after the last loud frame. */
export const SPEAKING_HOLD_MS = 180;

export function rootMeanSquare(samples: Float32Array): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (const s of samples) sum += s * s;
  return Math.sqrt(sum / samples.length);
}

/**
 * Watches the raw captured microphone and reports on every display frame whether the user is
 * speaking. Returns the stop function, which also reports "not speaking" once.
 */
export function startSpeakingMonitor(track: MediaStreamTrack, report: (speaking: boolean) => void): () => void {
  const context = new AudioContext();
  const source = context.createMediaStreamSource(new MediaStream([track]));
  const analyser = context.createAnalyser();
  analyser.fftSize = 512;
  analyser.smoothingTimeConstant = 0.72;
  source.connect(analyser);
  const samples = new Float32Array(analyser.fftSize);
  let lastLoudAt = Number.NEGATIVE_INFINITY;
  let frame = 0;
  let stopped = false;

  const tick = (now: number) => {
    if (stopped) return;
    analyser.getFloatTimeDomainData(samples);
    if (rootMeanSquare(samples) > SPEAKING_RMS_THRESHOLD) lastLoudAt = now;
    report(now - lastLoudAt < SPEAKING_HOLD_MS);
    frame = requestAnimationFrame(tick);
  };
  // A context made without a user gesture starts suspended; the analyser needs it running.
  void context.resume().catch(() => undefined);
  frame = requestAnimationFrame(tick);

  return () => {
    if (stopped) return;
    stopped = true;
    cancelAnimationFrame(frame);
    report(false);
    source.disconnect();
    analyser.disconnect();
    void context.close().catch(() => undefined);
  };
}

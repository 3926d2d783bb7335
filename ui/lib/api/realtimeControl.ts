/**
 * The session needs to stop and restart the realtime connection (sign-out, token refresh),
 * but the realtime client itself builds on the session. The realtime layer installs its
 * operations here when it loads; until then both are no-ops.
 */
export interface RealtimeControl {
  stop(): Promise<void>;
  restart(): Promise<void>;
}

let control: RealtimeControl | null = null;

export function installRealtimeControl(next: RealtimeControl | null): void {
  control = next;
}

/** Stops the realtime connection; a failure is logged and never stops the caller. */
export async function stopRealtime(): Promise<void> {
  try {
    await control?.stop();
  } catch (error) {
    console.warn("stopping the realtime connection failed", error);
  }
}

export async function restartRealtime(): Promise<void> {
  try {
    await control?.restart();
  } catch (error) {
    console.warn("restarting the realtime connection failed", error);
  }
}

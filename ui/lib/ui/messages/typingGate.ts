/** How long after a typing notice the next one waits. */
export const TYPING_GATE_MS = 2000;

export interface TypingGate {
  /** Called on every change of the draft: a non-empty draft sends a notice when the gate is closed. */
  onDraftChange(value: string): void;
  /** Stops the pending timer (the composer went away). */
  dispose(): void;
}

/** Sends at most one typing notice every two seconds while the user types. */
export function createTypingGate(notify: () => void, gateMs: number = TYPING_GATE_MS): TypingGate {
  let open: ReturnType<typeof setTimeout> | null = null;
  return {
    onDraftChange(value) {
      if (value === "" || open !== null) return;
      notify();
      open = setTimeout(() => {
        open = null;
      }, gateMs);
    },
    dispose() {
      if (open !== null) clearTimeout(open);
      open = null;
    },
  };
}

import type { VoiceActivationMode } from "../../../lib/stores/useSettingsStore";

export interface MicrophoneInputs {
  deafened: boolean;
  manualMute: boolean;
  serverMuted: boolean;
  mode: VoiceActivationMode;
  pushToTalkHeld: boolean;
}

/** Whether the published microphone should carry sound right now. */
export function microphoneShouldBeEnabled(input: MicrophoneInputs): boolean {
  if (input.deafened || input.manualMute || input.serverMuted) return false;
  return input.mode === "push-to-talk" ? input.pushToTalkHeld : true;
}

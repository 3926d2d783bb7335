import type { TextKey } from "../../../lib/i18n";
import type { VoiceParticipant } from "../../../lib/records";
import type { ConnectionQuality } from "../../../lib/stores/useVoiceStore";

export const CARD_COLOURS = ["#4b8eff", "#5a78c9", "#3f567a", "#6f88c9", "#44629d", "#516ca8"] as const;

/** A user's card colour: the same user always gets the same one of the six. */
export function cardColour(userId: string): string {
  let h = 0;
  for (let i = 0; i < userId.length; i += 1) {
    h = userId.charCodeAt(i) + ((h | 0) << 5) - h;
  }
  return CARD_COLOURS[Math.abs(h) % CARD_COLOURS.length]!;
}

export interface CardReading {
  speaking: boolean;
  state: TextKey;
  note: TextKey;
}

/** What a participant's card says, given whether the user muted them for themselves only. */
export function readCard(p: VoiceParticipant, locallyMuted: boolean): CardReading {
  const speaking = p.isSpeaking && !p.isMuted && !locallyMuted;
  const state: TextKey = speaking
    ? "voice.view.stateSpeaking"
    : locallyMuted
      ? "voice.view.stateLocallyMuted"
      : p.isMuted
        ? "voice.view.stateMicOff"
        : "voice.view.stateReady";
  const note: TextKey = locallyMuted ? "voice.view.noteOnlyYouMuted" : p.isMuted ? "voice.view.noteMicOff" : "voice.view.noteLineOpen";
  return { speaking, state, note };
}

export const QUALITY_BAR_HEIGHTS = [5, 8, 11, 14] as const;

export interface QualityReading {
  litBars: number;
  look: "neutral" | "online" | "offline";
  tooltip: string;
}

/** The voice link's bars in the user dock; the tooltip is a fixed Turkish text in every language. */
export function readVoiceQuality(input: {
  scope: "channel" | "conversation" | null;
  connecting: boolean;
  quality: ConnectionQuality;
}): QualityReading {
  if (input.scope === null && !input.connecting) return { litBars: 0, look: "neutral", tooltip: "Ses sunucusu • bağlı değil" };
  if (input.connecting) return { litBars: 0, look: "neutral", tooltip: "Ses sunucusu • bağlanıyor" };
  const prefix = input.scope === "conversation" ? "Sesli sohbet" : "Ses sunucusu";
  switch (input.quality) {
    case "excellent":
      return { litBars: 4, look: "online", tooltip: `${prefix} • çok iyi` };
    case "good":
      return { litBars: 3, look: "online", tooltip: `${prefix} • iyi` };
    case "poor":
      return { litBars: 2, look: "online", tooltip: `${prefix} • zayıf` };
    case "lost":
      return { litBars: 4, look: "offline", tooltip: `${prefix} • bağlantı koptu` };
    default:
      return { litBars: 1, look: "neutral", tooltip: `${prefix} • ölçülüyor` };
  }
}

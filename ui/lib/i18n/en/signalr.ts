import { textParam } from "../params";
import type { signalr as source } from "../tr/signalr";
import type { Translation } from "../types";

export const signalr: Translation<typeof source> = {
  "signalr.voiceMoveFailed": "The voice channel could not be changed.",
  "signalr.voicePingDefaultLabel": "voice chat",
  "signalr.voicePingInvite": (p) => `${textParam(p.actor)} is inviting you to voice chat for ${textParam(p.label)}`,
};

import { textParam } from "../params";
import type { Params, TextFamily } from "../types";

export const signalr = {
  "signalr.voiceMoveFailed": "Ses kanalı değiştirilemedi.",
  "signalr.voicePingDefaultLabel": "sesli sohbet",
  "signalr.voicePingInvite": (p: Params<"actor" | "label">) =>
    `${textParam(p.actor)} seni ${textParam(p.label)} için sesli sohbete çağırıyor`,
} satisfies TextFamily;

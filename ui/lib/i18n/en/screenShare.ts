import { textParam } from "../params";
import type { screenShare as source } from "../tr/screenShare";
import type { Translation } from "../types";

export const screenShare: Translation<typeof source> = {
  "screenShare.modal.resolution.720.note": "Lighter and steadier",
  "screenShare.modal.resolution.900.note": "Balanced daily use",
  "screenShare.modal.resolution.1080.note": "Sharper stream",
  "screenShare.modal.frameRate.30.note": "Standard flow",
  "screenShare.modal.frameRate.60.note": "Smoother motion",
  "screenShare.modal.kicker": "Broadcast center",
  "screenShare.modal.title": "Screen share",
  "screenShare.modal.body":
    "While you are in a voice channel, you can start a stream, change the source, and manage resolution, FPS, and system audio here.",
  "screenShare.modal.statusTitle": "Status",
  "screenShare.modal.connectedTo": (p) => `Connected channel: ${textParam(p.name)}`,
  "screenShare.modal.noChannel": "You need to be in a voice channel first to start a stream.",
  "screenShare.modal.noPermission":
    "You do not have permission to start a screen share in this channel, but you can still review the current settings.",
  "screenShare.modal.statusLive": "Live",
  "screenShare.modal.statusReady": "Ready",
  "screenShare.modal.streamOff": "Stream off",
  "screenShare.modal.streamVisible": (p) => `${textParam(p.value)} is currently visible to other participants.`,
  "screenShare.modal.streamSwitchesView": "When you start, the center panel switches directly to the stream view.",
  "screenShare.modal.streamVoiceOnly": "This feature is only active in the voice channel you are connected to.",
  "screenShare.modal.selectedProfile": (p) => `Selected profile: ${textParam(p.value)}`,
  "screenShare.modal.audioLiveActive": "System audio is currently being included in the stream.",
  "screenShare.modal.audioRequestedMissing":
    "System audio was requested, but this source did not provide an audio track.",
  "screenShare.modal.audioOff": "System audio is off.",
  "screenShare.modal.audioWillRequest": "System audio will also be requested when the stream starts.",
  "screenShare.modal.audioVideoOnly": "The stream will start as video only.",
  "screenShare.modal.videoTitle": "Video quality",
  "screenShare.modal.videoBody": "Choose the resolution and frame rate of the stream.",
  "screenShare.modal.systemAudioTitle": "System audio",
  "screenShare.modal.systemAudioBody":
    "It may not always be supported. If you change it while live, source selection opens again; a Chrome tab usually works best.",
  "screenShare.modal.changeSource": "Change source",
  "screenShare.modal.end": "End stream",
  "screenShare.modal.start": "Start stream",
  "screenShare.modal.starting": "Preparing...",
};

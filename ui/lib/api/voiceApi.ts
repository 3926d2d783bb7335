import type { VoiceJoinResult } from "../records";
import { api } from "./client";
import { path } from "./path";

/**
 * The voice routes of server channels. The microphone route tells the service whether the
 * caller's published microphone carries sound, for clients whose media plane cannot say so
 * to the room itself.
 */
export const voiceApi = {
  joinChannel: (channelId: string) => api.post<VoiceJoinResult>(path`/channels/${channelId}/voice/join`).then((r) => r.data),
  leaveChannel: (channelId: string) => api.post(path`/channels/${channelId}/voice/leave`).then(() => undefined),
  setChannelMicrophone: (channelId: string, enabled: boolean) =>
    api.put(path`/channels/${channelId}/voice/microphone`, { enabled }).then(() => undefined),
};

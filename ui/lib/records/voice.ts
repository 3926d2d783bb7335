import type { Id } from "./common";

export interface VoiceParticipantEntry {
  userId: Id;
  displayName?: string | null;
  avatarUrl?: string | null;
}

export interface VoiceChannelSnapshot {
  channelId: Id;
  participants: VoiceParticipantEntry[];
}

export interface IceServerEntry {
  urls: string[];
  username?: string | null;
  credential?: string | null;
}

export interface VoiceJoinResult {
  url: string;
  token: string;
  participants?: VoiceParticipantEntry[] | null;
  canPublishMicrophone?: boolean | null;
  canShareScreen?: boolean | null;
  /** ICE servers from the service's configuration; the media server's own list is never used */
  iceServers?: IceServerEntry[] | null;
  /** a hidden, receive-only token for the desktop host's second connection */
  subscriberToken?: string | null;
  /** the same participant as `token` without the right to receive, for the desktop host's sending connection */
  publisherToken?: string | null;
  /** the user's identity in the room (the user id) */
  identity?: string | null;
}

export interface VoiceParticipant {
  userId: Id;
  displayName: string;
  avatarUrl: string | null;
  isMuted: boolean;
  isSpeaking: boolean;
  isScreenSharing: boolean;
  screenShareLabel: string | null;
}

/** A participant from a service list: no name falls back to the user id; flags start off. */
export function toVoiceParticipant(entry: VoiceParticipantEntry): VoiceParticipant {
  return {
    userId: entry.userId,
    displayName: typeof entry.displayName === "string" && entry.displayName !== "" ? entry.displayName : entry.userId,
    avatarUrl: typeof entry.avatarUrl === "string" ? entry.avatarUrl : null,
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}

/** What a join result allows, with the defaults for members the service left out. */
export function joinCapabilities(
  result: VoiceJoinResult,
  scope: "channel" | "conversation",
): { canPublishMicrophone: boolean; canShareScreen: boolean } {
  return {
    canPublishMicrophone: typeof result.canPublishMicrophone === "boolean" ? result.canPublishMicrophone : true,
    canShareScreen: typeof result.canShareScreen === "boolean" ? result.canShareScreen : scope === "channel",
  };
}

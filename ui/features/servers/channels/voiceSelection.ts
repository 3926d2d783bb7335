import { createContext, useContext } from "react";

/** What the app does when a voice channel is chosen in the list (joining it); nothing by default. */
export const VoiceChannelChosen = createContext<((channelId: string) => void) | null>(null);

export function useVoiceChannelChosen(): ((channelId: string) => void) | null {
  return useContext(VoiceChannelChosen);
}

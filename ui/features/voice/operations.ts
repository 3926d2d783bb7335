import { translate } from "../../lib/i18n";
import { toast } from "../../lib/stores/useToastStore";

// The voice service and its media code load on first use, off the first screen. A chunk
// that cannot be fetched fails like the operation itself would.
const service = () => import("./engine/voiceService");

function failedToLoad(what: string, error: unknown): void {
  console.error(`[voice] the voice code for ${what} could not be loaded`, error);
}

export function joinVoiceChannel(channelId: string): Promise<void> {
  return service().then(
    (m) => m.joinVoiceChannel(channelId),
    (error: unknown) => {
      failedToLoad("joining", error);
      toast.error(translate("voice.service.channelJoinFailed"));
    },
  );
}

export function joinConversationVoice(conversationId: string): Promise<void> {
  return service().then(
    (m) => m.joinConversationVoice(conversationId),
    (error: unknown) => {
      failedToLoad("joining", error);
      toast.error(translate("voice.service.conversationJoinFailed"));
    },
  );
}

/** Every other operation acts on a room, which exists only once the service has loaded. */
function whenLoaded<A extends unknown[]>(what: string, run: (m: Awaited<ReturnType<typeof service>>, ...args: A) => Promise<void>) {
  return (...args: A): Promise<void> =>
    service().then(
      (m) => run(m, ...args),
      (error: unknown) => failedToLoad(what, error),
    );
}

export const leaveActiveVoiceSession = whenLoaded("leaving", (m) => m.leaveActiveVoiceSession());
export const leaveVoiceChannel = leaveActiveVoiceSession;
export const leaveConversationVoice = leaveActiveVoiceSession;
export const toggleSelfMute = whenLoaded("muting", (m) => m.toggleSelfMute());
export const toggleDeafen = whenLoaded("deafening", (m) => m.toggleDeafen());
export const setPushToTalkActive = whenLoaded("push-to-talk", (m, held: boolean) => m.setPushToTalkActive(held));
export const syncServerVoiceMuteState = whenLoaded("the server mute", (m, serverId: string, muted: boolean) =>
  m.syncServerVoiceMuteState(serverId, muted),
);
export const playbackSettingsChanged = whenLoaded("the member volumes", (m) => m.playbackSettingsChanged());
export const audioProcessingChanged = whenLoaded("the audio settings", (m) => m.audioProcessingChanged());
export const voiceActivationModeChanged = whenLoaded("the voice mode", (m) => m.voiceActivationModeChanged());
export const refreshConversationVoiceParticipants = whenLoaded("the call's participants", (m, conversationId: string) =>
  m.refreshConversationVoiceParticipants(conversationId),
);

/** Ringing reports its failure to the caller. */
export async function pingConversationVoice(conversationId: string): Promise<void> {
  const m = await service();
  await m.pingConversationVoice(conversationId);
}

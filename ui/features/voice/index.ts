export {
  joinConversationVoice,
  joinVoiceChannel,
  leaveActiveVoiceSession,
  leaveConversationVoice,
  leaveVoiceChannel,
  pingConversationVoice,
  refreshConversationVoiceParticipants,
  setPushToTalkActive,
  syncServerVoiceMuteState,
  toggleDeafen,
  toggleSelfMute,
} from "./operations";
export { readVoiceResumeRecord, type VoiceResumeRecord } from "./engine/resumeRecord";
export { installVoice } from "./install";
export { useVoiceLocation, VoiceDockButtons, VoiceLocationLine, VoiceQualityIndicator } from "./views/VoiceDock";
export type { VoiceStageProps } from "./views/VoiceStage";
/** The stage is drawn only for a selected voice channel: its chunk loads then. */
export const loadVoiceStage = () => import("./views/VoiceStage").then((m) => m.VoiceStage);

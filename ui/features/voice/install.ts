import { installVoiceLink } from "../../lib/realtime";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { useSettingsStore } from "../../lib/stores/useSettingsStore";
import {
  audioProcessingChanged,
  joinVoiceChannel,
  leaveActiveVoiceSession,
  playbackSettingsChanged,
  refreshConversationVoiceParticipants,
  setPushToTalkActive,
  syncServerVoiceMuteState,
  voiceActivationModeChanged,
} from "./operations";

/**
 * Hands the voice operations to the realtime hub (mute, move and removal events) and follows
 * what else changes the room: the voice mode, member volumes and local mutes, noise
 * suppression and levels, and the session ending under it.
 * Returns the uninstall.
 */
export function installVoice(): () => void {
  installVoiceLink({
    joinVoiceChannel,
    leaveVoiceChannel: leaveActiveVoiceSession,
    syncServerVoiceMuteState,
    refreshConversationVoiceParticipants,
  });
  const stopMode = useSettingsStore.subscribe((s, before) => {
    if (s.voiceActivationMode !== before.voiceActivationMode) void voiceActivationModeChanged();
    if (s.localMutedUsersByServer !== before.localMutedUsersByServer || s.memberVolumesByServer !== before.memberVolumesByServer) {
      void playbackSettingsChanged();
    }
    if (
      s.noiseSuppressionEnabled !== before.noiseSuppressionEnabled ||
      s.inputGain !== before.inputGain ||
      s.outputVolume !== before.outputVolume
    ) {
      void audioProcessingChanged();
    }
  });
  // The push-to-talk key lives for the signed-in period; its code loads off the first screen.
  let pushToTalk: Promise<(() => void) | null> | null = null;
  const followSignIn = (signedIn: boolean) => {
    if (signedIn && !pushToTalk) {
      pushToTalk = import("./pushToTalk/registration").then(
        (m) => m.startPushToTalk((held) => void setPushToTalkActive(held)),
        (error: unknown) => {
          console.error("[voice] the push-to-talk code could not be loaded", error);
          return null;
        },
      );
    }
    if (!signedIn && pushToTalk) {
      const running = pushToTalk;
      pushToTalk = null;
      void running.then((stop) => stop?.());
    }
  };
  followSignIn(useAuthStore.getState().user !== null);
  // A sign-out that did not go through the dock (the tray, an expired session) still ends the room.
  const stopAuth = useAuthStore.subscribe((s, before) => {
    if (before.user !== null && s.user === null) void leaveActiveVoiceSession();
    followSignIn(s.user !== null);
  });
  return () => {
    installVoiceLink(null);
    stopMode();
    stopAuth();
    followSignIn(false);
  };
}

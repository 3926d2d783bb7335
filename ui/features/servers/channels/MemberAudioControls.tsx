import { useI18n } from "../../../lib/i18n";
import { DEFAULT_MEMBER_VOLUME, useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { toast } from "../../../lib/stores/useToastStore";
import "./MemberAudioControls.css";

const NO_USERS: readonly string[] = [];

/**
 * How one person sounds to this user in one server: their volume (0–200 %) and a mute that only
 * this user hears. Kept per server, so the same person can be muted here and audible elsewhere.
 */
export function MemberAudioControls({ serverId, userId, name }: { serverId: string; userId: string; name: string }) {
  const { t } = useI18n();
  const volume = useSettingsStore((s) => s.memberVolumesByServer[serverId]?.[userId] ?? DEFAULT_MEMBER_VOLUME);
  const muted = useSettingsStore((s) => (s.localMutedUsersByServer[serverId] ?? NO_USERS).includes(userId));

  const toggleMute = () => {
    useSettingsStore.getState().setMemberLocallyMuted(serverId, userId, !muted);
    toast.success(t(muted ? "moderation.toast.localMuteDisabled" : "moderation.toast.localMuteEnabled", { name }));
  };

  return (
    <div className="member-audio">
      <div className="member-audio-head">
        <span>{t("moderation.audio.volume")}</span>
        <span>{volume}%</span>
      </div>
      <input
        type="range"
        min={0}
        max={200}
        step={1}
        value={volume}
        aria-label={t("moderation.audio.volumeAria")}
        onChange={(event) => {
          const value = Number(event.currentTarget.value);
          useSettingsStore.getState().setMemberVolume(serverId, userId, Number.isFinite(value) ? value : DEFAULT_MEMBER_VOLUME);
        }}
      />
      <button type="button" role="menuitemcheckbox" aria-checked={muted} className="popup-menu-item member-audio-mute" onClick={toggleMute}>
        <span className="member-audio-check" aria-hidden="true">
          {muted ? "✓" : ""}
        </span>
        {t("moderation.audio.localMute")}
      </button>
    </div>
  );
}

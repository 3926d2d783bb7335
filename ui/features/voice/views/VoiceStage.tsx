import { useI18n } from "../../../lib/i18n";
import type { Channel, ServerMember, VoiceParticipant } from "../../../lib/records";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { useVoiceStore } from "../../../lib/stores/useVoiceStore";
import { joinVoiceChannel, leaveActiveVoiceSession } from "../engine/voiceService";
import { cardColour, readCard } from "./stageModel";
import "./VoiceStage.css";

const NO_MEMBERS: ServerMember[] = [];
const NO_USERS: string[] = [];

export interface VoiceStageProps {
  channel: Channel;
  /** what the stage says under the name when the channel has no topic of its own */
  fallbackTopic: string;
}

function initial(name: string): string {
  return (Array.from(name.trim())[0] ?? "?").toLocaleUpperCase();
}

function ParticipantCard({ participant, member, locallyMuted }: { participant: VoiceParticipant; member: ServerMember | undefined; locallyMuted: boolean }) {
  const { t } = useI18n();
  const self = useAuthStore((s) => s.user);
  const reading = readCard(participant, locallyMuted);
  const avatar = participant.avatarUrl ?? member?.avatarUrl ?? (participant.userId === self?.id ? self.avatarUrl : null) ?? null;
  const name = participant.displayName;
  return (
    <li className={reading.speaking ? "voice-card is-speaking" : "voice-card"} aria-label={name} data-user-id={participant.userId}>
      <span className="voice-card-avatar" style={{ background: cardColour(participant.userId) }} aria-hidden="true">
        {avatar ? <img src={avatar} alt="" /> : initial(name)}
      </span>
      <span className="voice-card-name">{name}</span>
      <span className={reading.speaking ? "voice-card-state is-live" : "voice-card-state"}>{t(reading.state)}</span>
      <span className="voice-card-note muted">{t(reading.note)}</span>
    </li>
  );
}

/** The centre of a selected voice channel: who is on the line, and joining or leaving it. */
export function VoiceStage({ channel, fallbackTopic }: VoiceStageProps) {
  const { t } = useI18n();
  const inThisRoom = useVoiceStore((s) => s.activeScope === "channel" && s.activeChannelId === channel.id);
  const connecting = useVoiceStore((s) => s.connecting);
  const hasRoom = useVoiceStore((s) => s.room !== null);
  const participants = useVoiceStore((s) => s.participants);
  const members = useServerStore((s) => s.members[channel.serverId] ?? NO_MEMBERS);
  const locallyMuted = useSettingsStore((s) => s.localMutedUsersByServer[channel.serverId] ?? NO_USERS);

  const connected = inThisRoom && hasRoom && !connecting;
  const joining = connecting && (inThisRoom || !hasRoom);
  const topic = channel.topic && channel.topic.trim() !== "" ? channel.topic : fallbackTopic;
  const chip = joining ? "voice.view.chipConnecting" : connected ? "voice.view.chipConnected" : "voice.view.chipReady";

  return (
    <section className="voice-stage" aria-labelledby="voice-stage-title">
      <header className="voice-stage-header">
        <div className="voice-stage-heading">
          <p className="kicker">{t("voice.view.kicker")}</p>
          <h2 id="voice-stage-title">{channel.name}</h2>
          <p className="muted">{topic}</p>
        </div>
        <div className="voice-stage-actions">
          <span className={connected ? "chip is-live" : "chip"}>{t(connected ? "voice.view.liveChip" : "voice.view.idleChip")}</span>
          {connected && (
            <button type="button" className="button is-danger is-small" onClick={() => void leaveActiveVoiceSession()}>
              {t("voice.view.leave")}
            </button>
          )}
        </div>
      </header>

      <div className="voice-stage-body">
        <section className="voice-stage-participants" aria-labelledby="voice-stage-participants-title">
          <div className="voice-stage-section-head">
            <div>
              <h3 id="voice-stage-participants-title">{t("voice.view.participantsTitle")}</h3>
              <p className="muted">
                {connected ? t("voice.view.participantsConnected", { count: participants.length }) : t("voice.view.participantsPending")}
              </p>
            </div>
            <span className={connected ? "chip is-live" : "chip"}>{t(chip)}</span>
          </div>
          {connected && participants.length > 0 ? (
            <ul className="voice-card-grid" aria-label={t("voice.view.participantsTitle")}>
              {participants.map((p) => (
                <ParticipantCard
                  key={p.userId}
                  participant={p}
                  member={members.find((m) => m.userId === p.userId)}
                  locallyMuted={locallyMuted.includes(p.userId)}
                />
              ))}
            </ul>
          ) : (
            <div className="voice-card-empty">
              <p className="kicker">{t("voice.view.emptyKicker")}</p>
              <strong>{t(connected ? "voice.view.emptyAlone" : "voice.view.emptyReady")}</strong>
              <p className="muted">{t(connected ? "voice.view.emptyJoined" : "voice.view.emptyIdle")}</p>
            </div>
          )}
        </section>

        <aside className="voice-stage-side">
          <p className="kicker">{t("voice.view.controlsKicker")}</p>
          <strong>{t("voice.view.controlsTitle")}</strong>
          {connected ? (
            <p className="muted">{t("voice.view.controlsBody")}</p>
          ) : (
            <button type="button" className="button is-primary" disabled={connecting} onClick={() => void joinVoiceChannel(channel.id)}>
              {t(connecting ? "voice.view.joining" : "voice.view.join")}
            </button>
          )}
        </aside>
      </div>
    </section>
  );
}

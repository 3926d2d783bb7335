import type { ConversationSummary, Server, Channel } from "../../../lib/records";
import { useConversationStore } from "../../../lib/stores/useConversationStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useVoiceStore } from "../../../lib/stores/useVoiceStore";
import { leaveActiveVoiceSession, toggleDeafen, toggleSelfMute } from "../operations";
import { QUALITY_BAR_HEIGHTS, readVoiceQuality } from "./stageModel";
import "./VoiceDock.css";

/** Where the user is talking, as the dock's presence line says it; null outside a room. */
export function voiceLocationText(input: {
  scope: "channel" | "conversation" | null;
  channelId: string | null;
  conversation: ConversationSummary | null;
  servers: readonly Server[];
  channels: Readonly<Record<string, Channel[] | undefined>>;
}): string | null {
  if (input.scope === "channel" && input.channelId) {
    for (const server of input.servers) {
      const channel = input.channels[server.id]?.find((c) => c.id === input.channelId);
      if (channel) return `${server.name} / ${channel.name}`;
    }
    return null;
  }
  if (input.scope === "conversation") {
    const name = input.conversation?.name?.trim();
    if (name) return name;
    const members = (input.conversation?.members ?? []).slice(0, 3).map((m) => m.displayName).filter(Boolean);
    return members.length > 0 ? members.join(", ") : "Sesli sohbet";
  }
  return null;
}

/** The presence line's text while the user is in a voice room. */
export function useVoiceLocation(): string | null {
  const scope = useVoiceStore((s) => s.activeScope);
  const channelId = useVoiceStore((s) => s.activeChannelId);
  const conversationId = useVoiceStore((s) => s.activeConversationId);
  const conversation = useConversationStore((s) => (conversationId ? (s.summaries[conversationId] ?? null) : null));
  const servers = useServerStore((s) => s.servers);
  const channels = useServerStore((s) => s.channels);
  return voiceLocationText({ scope, channelId, conversation, servers, channels });
}

export function VoiceLocationLine({ text }: { text: string }) {
  return (
    <p className="voice-location" title={text}>
      <span className="voice-location-dot" aria-hidden="true" />
      <span className="voice-location-text">{text}</span>
    </p>
  );
}

/** Four bars for the voice link, beside the hub's own bars. */
export function VoiceQualityIndicator() {
  const scope = useVoiceStore((s) => s.activeScope);
  const connecting = useVoiceStore((s) => s.connecting);
  const quality = useVoiceStore((s) => s.connectionQuality);
  const reading = readVoiceQuality({ scope, connecting, quality });
  return (
    <span className={`voice-quality is-${reading.look}`} title={reading.tooltip} role="img" aria-label={reading.tooltip} data-lit={reading.litBars}>
      {QUALITY_BAR_HEIGHTS.map((height, index) => (
        <span key={height} className={index < reading.litBars ? "voice-quality-bar is-lit" : "voice-quality-bar"} style={{ height }} />
      ))}
    </span>
  );
}

// The dock's voice buttons carry fixed Turkish tooltips in every language.
const MIC_ON_LABEL = "Mikrofonu aç";
const MIC_OFF_LABEL = "Mikrofonu kapat";
const SOUND_ON_LABEL = "Sesi aç";
const SOUND_OFF_LABEL = "Sesi kapat";
const LEAVE_LABEL = "Ses kanalından ayrıl";

/** Microphone, deafen and leave: the controls of the room the user is in, shown while there is one. */
export function VoiceDockButtons() {
  const muted = useVoiceStore((s) => s.isMuted);
  const deafened = useVoiceStore((s) => s.isDeafened);
  const inRoom = useVoiceStore((s) => s.activeScope !== null);
  if (!inRoom) return null;
  const micLabel = muted ? MIC_ON_LABEL : MIC_OFF_LABEL;
  const soundLabel = deafened ? SOUND_ON_LABEL : SOUND_OFF_LABEL;
  return (
    <div className="voice-dock-buttons">
      <button
        type="button"
        className={muted ? "icon-button is-off" : "icon-button"}
        aria-label={micLabel}
        title={micLabel}
        aria-pressed={muted}
        onClick={() => void toggleSelfMute()}
      >
        <svg viewBox="0 0 16 16" aria-hidden="true">
          <path d="M8 2a2 2 0 0 1 2 2v4a2 2 0 0 1-4 0V4a2 2 0 0 1 2-2zM4 7.5a4 4 0 0 0 8 0M8 11.5V14M6 14h4" />
          {muted && <path d="M2.5 2.5l11 11" />}
        </svg>
      </button>
      <button
        type="button"
        className={deafened ? "icon-button is-off" : "icon-button"}
        aria-label={soundLabel}
        title={soundLabel}
        aria-pressed={deafened}
        onClick={() => void toggleDeafen()}
      >
        <svg viewBox="0 0 16 16" aria-hidden="true">
          <path d="M3 10V8a5 5 0 0 1 10 0v2M3 10h2v3.5H3zM11 10h2v3.5h-2z" />
          {deafened && <path d="M2.5 2.5l11 11" />}
        </svg>
      </button>
      <button
        type="button"
        className="icon-button is-danger"
        aria-label={LEAVE_LABEL}
        title={LEAVE_LABEL}
        onClick={() => void leaveActiveVoiceSession()}
      >
        <svg viewBox="0 0 16 16" aria-hidden="true">
          <path d="M2.5 9.5c3-3 8-3 11 0l-1.5 1.7-2-1V8.6a6 6 0 0 0-4 0v1.6l-2 1z" />
        </svg>
      </button>
    </div>
  );
}

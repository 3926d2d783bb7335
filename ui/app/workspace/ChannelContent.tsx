import { useI18n } from "../../lib/i18n";
import type { Channel } from "../../lib/records";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useVoiceStore } from "../../lib/stores/useVoiceStore";
import { ChannelChatPanel } from "../../features/chat";
import { useShownChannel } from "../../features/servers";
import { loadVoiceStage } from "../../features/voice";
import { lazyView } from "../../lib/ui/lazyView";
import "./ChannelContent.css";

// The voice stage and its media code load the first time a voice channel is shown.
const VoiceStage = lazyView(loadVoiceStage);

const NO_CHANNELS: Channel[] = [];

/** The topic of the server's first text channel that has one: the line the server shows about itself. */
export function serverFocusText(channels: Channel[]): string | null {
  for (const channel of channels) {
    if (channel.type === "text" && channel.topic && channel.topic.trim() !== "") return channel.topic;
  }
  return null;
}

export type ChannelContentKind = "screenShare" | "voiceRoom" | "timeline" | "waiting";

/** Which view fills the centre of a server: the first rule that matches wins. */
export function channelContentKind(input: { viewingScreenShare: boolean; inVoiceOfActiveServer: boolean; shown: Channel | null }): ChannelContentKind {
  if (input.viewingScreenShare && input.inVoiceOfActiveServer) return "screenShare";
  if (input.shown?.type === "voice") return "voiceRoom";
  if (input.shown?.type === "text") return "timeline";
  return "waiting";
}

export function ChannelContent() {
  const { t } = useI18n();
  const activeServerId = useServerStore((s) => s.activeServerId);
  const channels = useServerStore((s) => (s.activeServerId ? (s.channels[s.activeServerId] ?? NO_CHANNELS) : NO_CHANNELS));
  // The channel list marks the same channel as selected.
  const shown = useShownChannel();
  const memberCount = useServerStore((s) => s.servers.find((x) => x.id === s.activeServerId)?.memberCount ?? 0);
  const viewingScreenShare = useVoiceStore((s) => s.activeScreenShareUserId !== null);
  const voiceChannelId = useVoiceStore((s) => s.activeChannelId);

  const focus = serverFocusText(channels) ?? t("app.page.serverFocusDefault");
  const kind = channelContentKind({
    viewingScreenShare,
    inVoiceOfActiveServer: activeServerId !== null && channels.some((c) => c.id === voiceChannelId),
    shown,
  });

  if (kind === "waiting") {
    return (
      <section className="channel-waiting" aria-labelledby="channel-waiting-title">
        <p className="kicker">{t("app.page.channelContent.readyKicker")}</p>
        <h2 id="channel-waiting-title">{t("app.page.channelContent.waitingTitle")}</h2>
        <p className="muted">{t("app.page.channelContent.waitingBody")}</p>
        <div className="focus-card">
          <p className="kicker">{t("app.page.channelContent.focusKicker")}</p>
          <strong>{t("app.page.channelContent.noActiveChannel")}</strong>
          <p className="muted">{focus}</p>
        </div>
      </section>
    );
  }

  if (kind === "timeline" && shown) {
    return <ChannelChatPanel channel={shown} focusText={focus} memberCount={memberCount} />;
  }

  if (kind === "voiceRoom" && shown) {
    return <VoiceStage channel={shown} fallbackTopic={focus} />;
  }

  // The screen-share view belongs to its own feature; until it is part of the app the centre
  // names the room it holds.
  return (
    <section className={`channel-content is-${kind}`} aria-label={shown?.name ?? ""} data-member-count={memberCount}>
      <header className="channel-content-header">
        <span className="channel-glyph" aria-hidden="true">
          {shown?.type === "voice" ? "◖" : "#"}
        </span>
        <h2>{shown?.name}</h2>
      </header>
      <p className="muted">{shown?.topic || focus}</p>
    </section>
  );
}

import { useState, type MouseEvent } from "react";
import { useI18n } from "../../../lib/i18n";
import type { ServerMember, VoiceParticipant } from "../../../lib/records";
import { useAuthStore } from "../../../lib/stores/useAuthStore";
import { useSettingsStore } from "../../../lib/stores/useSettingsStore";
import { useUserPopoutStore } from "../../../lib/stores/useUserPopoutStore";
import { useVoiceStore } from "../../../lib/stores/useVoiceStore";
import { VoiceOccupantMenu } from "./VoiceOccupantMenu";

const EMPTY: never[] = [];
const NO_USERS: readonly string[] = [];

/** Speaking, unmuted occupants whom the user has not muted for themself first; everyone else keeps their order. */
export function orderOccupants(list: readonly VoiceParticipant[], locallyMuted: readonly string[] = NO_USERS): VoiceParticipant[] {
  const speaking = list.filter((p) => p.isSpeaking && !p.isMuted && !locallyMuted.includes(p.userId));
  return [...speaking, ...list.filter((p) => !speaking.includes(p))];
}

/** Who is in a voice channel: the live session for the connected one, the service's list otherwise. */
export function VoiceOccupants({ serverId, channelId, members }: { serverId: string; channelId: string; members: readonly ServerMember[] }) {
  const { t } = useI18n();
  const connected = useVoiceStore((s) => s.activeChannelId === channelId);
  const live = useVoiceStore((s) => s.participants);
  const listed = useVoiceStore((s) => s.channelParticipants[channelId] ?? EMPTY);
  const deafened = useVoiceStore((s) => s.isDeafened);
  const sharing = useVoiceStore((s) => s.activeScreenShareUserId);
  const self = useAuthStore((s) => s.user);
  const locallyMuted = useSettingsStore((s) => s.localMutedUsersByServer[serverId] ?? NO_USERS);
  const [menu, setMenu] = useState<{ userId: string; name: string; x: number; y: number; anchor: DOMRect } | null>(null);
  const occupants = orderOccupants(connected ? live : listed, locallyMuted);
  if (occupants.length === 0) return null;

  const open = (event: MouseEvent<HTMLElement>, userId: string) => openProfile(event.currentTarget.getBoundingClientRect(), userId);
  const openProfile = (rect: DOMRect, userId: string) => {
    useUserPopoutStore.getState().openPopout({
      userId,
      serverId,
      source: "member-list",
      anchorRect: { top: rect.top, left: rect.left, right: rect.right, bottom: rect.bottom, width: rect.width, height: rect.height },
    });
  };

  return (
    <ul className="voice-occupants">
      {occupants.map((p) => {
        const member = members.find((m) => m.userId === p.userId);
        const isSelf = p.userId === self?.id;
        const avatar = p.avatarUrl ?? member?.avatarUrl ?? (isSelf ? self?.avatarUrl : null) ?? null;
        const micTitle = member?.isMuted ? t("channelSidebar.voice.serverMuted") : p.isMuted ? t("channelSidebar.voice.micOff") : null;
        const mutedForMe = locallyMuted.includes(p.userId);
        return (
          <li key={p.userId}>
            <div
              className={connected && p.isSpeaking && !p.isMuted && !mutedForMe ? "voice-occupant is-speaking" : "voice-occupant"}
              role={member ? "button" : undefined}
              tabIndex={member ? 0 : undefined}
              onClick={member ? (event) => open(event, p.userId) : undefined}
              onContextMenu={
                member
                  ? (event) => {
                      event.preventDefault();
                      setMenu({
                        userId: p.userId,
                        name: p.displayName,
                        x: event.clientX,
                        y: event.clientY,
                        anchor: event.currentTarget.getBoundingClientRect(),
                      });
                    }
                  : undefined
              }
              onKeyDown={
                member
                  ? (event) => {
                      if (event.key === "Enter" || event.key === " ") {
                        event.preventDefault();
                        open(event as unknown as MouseEvent<HTMLElement>, p.userId);
                      }
                    }
                  : undefined
              }
            >
              <span className="occupant-avatar" aria-hidden="true">
                {avatar ? <img src={avatar} alt="" /> : (Array.from(p.displayName)[0] ?? "?").toLocaleUpperCase()}
              </span>
              <span className="occupant-name">{p.displayName}</span>
              {member?.isBot && <span className="badge is-bot">{t("common.botBadge")}</span>}
              {connected && p.isScreenSharing && (
                <button
                  type="button"
                  className="badge is-live"
                  title={t(sharing === p.userId ? "channelSidebar.voice.streamClose" : "channelSidebar.voice.streamOpen")}
                  onClick={(event) => {
                    event.stopPropagation();
                    useVoiceStore.getState().setActiveScreenShare(sharing === p.userId ? null : p.userId);
                  }}
                >
                  {t("channelSidebar.voice.liveBadge")}
                </button>
              )}
              {connected && micTitle && (
                <span className={member?.isMuted ? "occupant-icon is-danger" : "occupant-icon"} title={micTitle} aria-label={micTitle}>
                  🎙̸
                </span>
              )}
              {connected && mutedForMe && (
                <span className="occupant-icon" title={t("channelSidebar.voice.localMutedTitle")} aria-label={t("channelSidebar.voice.localMutedTitle")}>
                  🔈̸
                </span>
              )}
              {connected && isSelf && deafened && (
                <span className="occupant-icon" title={t("channelSidebar.voice.selfDeafened")} aria-label={t("channelSidebar.voice.selfDeafened")}>
                  🔇
                </span>
              )}
            </div>
          </li>
        );
      })}
      {menu && (
        <VoiceOccupantMenu
          serverId={serverId}
          userId={menu.userId}
          name={menu.name}
          isSelf={menu.userId === self?.id}
          pointer={{ x: menu.x, y: menu.y }}
          onOpenProfile={() => openProfile(menu.anchor, menu.userId)}
          onClose={() => setMenu(null)}
        />
      )}
    </ul>
  );
}

import { useState, type ChangeEvent } from "react";
import { useI18n } from "../../i18n";
import { isPresenceStatus, PRESENCE_STATUSES, presenceForDisplay, type PresenceStatus } from "../../records";
import { useAuthStore } from "../../stores/useAuthStore";
import { usePresenceStore } from "../../stores/usePresenceStore";
import { useRealtimeStore } from "../../stores/useRealtimeStore";
import { features } from "../features";
import { LatencyIndicator } from "../LatencyIndicator";
import { applyPresencePreference } from "../presenceFallback";

/** The user's own presence falls to offline while live updates are not flowing. */
function useOwnPresence(): PresenceStatus {
  const preference = usePresenceStore((s) => s.preference);
  const status = useRealtimeStore((s) => s.status);
  return status === "disconnected" || status === "error" ? "offline" : presenceForDisplay(preference);
}

/** The dock's presence choice until the presence feature's own control is part of the app. */
function OwnPresence() {
  const { t } = useI18n();
  const presence = useOwnPresence();
  const preference = usePresenceStore((s) => s.preference);
  const [saving, setSaving] = useState(false);
  const choose = (event: ChangeEvent<HTMLSelectElement>) => {
    const value = event.target.value;
    if (!isPresenceStatus(value)) return;
    setSaving(true);
    applyPresencePreference(value)
      .catch((error: unknown) => console.error("[app] presence change failed", error))
      .finally(() => setSaving(false));
  };
  return (
    <span className="user-dock-presence">
      <span className={`presence-dot is-${presence}`} title={t(`presence.${presence}`)} aria-hidden="true" />
      <select aria-label="Durum değiştir" value={presenceForDisplay(preference)} onChange={choose} disabled={saving}>
        {PRESENCE_STATUSES.map((status) => (
          <option key={status} value={status}>
            {t(`presence.${status}`)}
          </option>
        ))}
      </select>
    </span>
  );
}

function initials(name: string): string {
  const letters = name
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((part) => part[0] ?? "");
  return letters.join("").toLocaleUpperCase() || "?";
}

/** Bottom right of the workspace: who is signed in, their presence and the connection's health. */
export function UserDock() {
  const user = useAuthStore((s) => s.user);
  const logout = useAuthStore((s) => s.logout);
  const [leaving, setLeaving] = useState(false);
  const name = user?.displayName || user?.username || "";
  const PresenceControl = features.presence.PresenceControl;

  return (
    <section className="user-dock" aria-labelledby="user-dock-name">
      <span className="user-dock-avatar" aria-hidden="true">
        {user?.avatarUrl ? <img src={user.avatarUrl} alt="" /> : initials(name)}
      </span>
      <div className="user-dock-identity">
        <h2 id="user-dock-name">{name}</h2>
        {PresenceControl ? <PresenceControl /> : <OwnPresence />}
      </div>
      <LatencyIndicator />
      <button
        type="button"
        className="icon-button"
        aria-label="Çıkış yap"
        title="Çıkış yap"
        disabled={leaving}
        onClick={() => {
          setLeaving(true);
          logout()
            .catch((error: unknown) => console.error("[app] sign-out failed", error))
            .finally(() => setLeaving(false));
        }}
      >
        <svg viewBox="0 0 16 16" aria-hidden="true">
          <path d="M6 2.5H3.5v11H6M10 5l3 3-3 3M13 8H6.5" />
        </svg>
      </button>
    </section>
  );
}

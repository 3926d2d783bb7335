import { useState } from "react";
import { PresenceControl } from "../../features/presence";
import { leaveVoiceChannel, useVoiceLocation, VoiceDockButtons, VoiceLocationLine, VoiceQualityIndicator } from "../../features/voice";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { LatencyIndicator } from "../LatencyIndicator";
import "./UserDock.css";

function initials(name: string): string {
  const letters = name
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((part) => part[0] ?? "");
  return letters.join("").toLocaleUpperCase() || "?";
}

/** Bottom right of the workspace: who is signed in, their presence or voice room, the voice controls and the connections' health. */
export function UserDock() {
  const user = useAuthStore((s) => s.user);
  const logout = useAuthStore((s) => s.logout);
  const [leaving, setLeaving] = useState(false);
  const name = user?.displayName || user?.username || "";
  const voiceLocation = useVoiceLocation();

  return (
    <section className="user-dock" aria-labelledby="user-dock-name">
      <span className="user-dock-avatar" aria-hidden="true">
        {user?.avatarUrl ? <img src={user.avatarUrl} alt="" /> : initials(name)}
      </span>
      <div className="user-dock-identity">
        <h2 id="user-dock-name">{name}</h2>
        {voiceLocation ? <VoiceLocationLine text={voiceLocation} /> : <PresenceControl />}
      </div>
      <VoiceDockButtons />
      <span className="user-dock-signals">
        <VoiceQualityIndicator />
        <LatencyIndicator />
      </span>
      <button
        type="button"
        className="icon-button"
        aria-label="Çıkış yap"
        title="Çıkış yap"
        disabled={leaving}
        onClick={() => {
          setLeaving(true);
          // The room is left while the session can still tell the service.
          leaveVoiceChannel()
            .catch((error: unknown) => console.warn("[app] leaving voice before sign-out failed", error))
            .then(() => logout())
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

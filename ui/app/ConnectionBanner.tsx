import { useEffect, useRef, useState } from "react";
import { useI18n } from "../lib/i18n";
import { useRealtimeStore } from "../lib/stores/useRealtimeStore";
import type { LiveConnection } from "./liveConnection";
import { useShellStore } from "./shellStore";
import "./ConnectionBanner.css";

async function reconnect(live: LiveConnection): Promise<void> {
  try {
    await live.restart();
  } catch (error) {
    console.warn("[app] reconnecting the live connection failed", error);
  }
}

/** Tells a signed-in user that live updates are not flowing, and offers to reconnect. */
export function ConnectionBanner({ live }: { live: LiveConnection }) {
  const { t } = useI18n();
  const status = useRealtimeStore((s) => s.status);
  const booting = useShellStore((s) => s.workspaceLoading);
  const [restarting, setRestarting] = useState(false);
  const previous = useRef(status);

  // The restart mark lasts until the connection leaves "connecting".
  useEffect(() => {
    if (previous.current === "connecting" && status !== "connecting") setRestarting(false);
    previous.current = status;
  }, [status]);

  if (status === "connected") return null;
  // The first load starts the connection itself: until it has, the banner says it is coming.
  const connecting = status === "connecting" || booting;
  const busy = connecting || restarting;

  return (
    <aside className={connecting ? "connection-banner is-connecting" : "connection-banner is-offline"} role="status">
      <span className="connection-banner-note" aria-hidden="true">
        {connecting ? "sync" : "offline"}
      </span>
      <div className="connection-banner-text">
        <strong>{connecting ? t("connection.reconnectingTitle") : t("connection.disconnectedTitle")}</strong>
        <span>{connecting ? t("connection.reconnectingBody") : t("connection.disconnectedBody")}</span>
      </div>
      <button
        type="button"
        className="button is-small"
        disabled={busy}
        onClick={() => {
          setRestarting(true);
          void reconnect(live).finally(() => {
            if (useRealtimeStore.getState().status !== "connecting") setRestarting(false);
          });
        }}
      >
        {busy ? t("connection.connecting") : t("connection.reconnect")}
      </button>
    </aside>
  );
}

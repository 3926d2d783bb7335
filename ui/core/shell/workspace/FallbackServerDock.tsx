import { useI18n } from "../../i18n";
import { useServerStore } from "../../stores/useServerStore";
import { useWorkspaceStore } from "../../stores/useWorkspaceStore";
import { goHome, openServer } from "./navigation";

/** The bottom rail's server switcher until the full server dock is part of the app. */
export function FallbackServerDock() {
  const { t } = useI18n();
  const servers = useServerStore((s) => s.servers);
  const activeServerId = useServerStore((s) => s.activeServerId);
  const workspace = useWorkspaceStore((s) => s.activeWorkspace);
  return (
    <nav className="server-dock" aria-label={t("serverSidebar.dockLabel")}>
      <button
        type="button"
        className={workspace === "friends" ? "dock-button is-home is-active" : "dock-button is-home"}
        aria-label={t("serverSidebar.homeAria")}
        onClick={goHome}
      >
        ⌂
      </button>
      <span className="dock-divider" aria-hidden="true" />
      {servers.map((server) => (
        <button
          key={server.id}
          type="button"
          className={workspace === "server" && server.id === activeServerId ? "dock-button is-active" : "dock-button"}
          aria-label={server.name}
          title={server.name}
          onClick={() => void openServer(server)}
        >
          {server.name.slice(0, 2).toLocaleUpperCase()}
        </button>
      ))}
    </nav>
  );
}

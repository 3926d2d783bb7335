import { useState, type MouseEvent } from "react";
import { useI18n } from "../../../lib/i18n";
import type { Server } from "../../../lib/records";
import { BrandMark } from "../../../lib/ui/BrandMark";
import { useNotificationStore } from "../../../lib/stores/useNotificationStore";
import { useReadStateStore } from "../../../lib/stores/useReadStateStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useWorkspaceStore } from "../../../lib/stores/useWorkspaceStore";
import { useServersUi } from "../serversUi";
import { badgeText, initials, menuPosition } from "../shared/display";
import { Menu, type MenuEntry } from "../../../lib/ui/Menu";
import { useCurrentUserId } from "../shared/useSelf";
import { openServer } from "../snapshot/serverSnapshot";
import { ServerDialogs } from "./ServerDialogs";
import "./ServerDock.css";

/** The home badge: unread notifications plus every text channel's unread count. */
function useHomeBadge(): number {
  const notifications = useNotificationStore((s) => s.unreadCount);
  const counts = useReadStateStore((s) => s.counts);
  let total = Math.max(0, notifications);
  for (const value of Object.values(counts)) total += Math.max(0, value);
  return total;
}

// The dock menu reads the permission list literally: the Administrator shortcut is not applied.
const offersSettings = (server: Server, userId: string | null) =>
  server.ownerId === userId ||
  (Array.isArray(server.currentUserPermissions) &&
    (server.currentUserPermissions.includes("ManageServerSettings") || server.currentUserPermissions.includes("ManageRoles")));

function openAndLog(server: Server): Promise<void> {
  return openServer(server).catch((error: unknown) => console.warn("[servers] opening the server failed", error));
}

export interface ServerDockProps {
  /** The home button: the workspace decides what home shows. */
  onHome(): void;
}

/** The bottom rail: home, one button per server in list order, and the add button. */
export function ServerDock({ onHome }: ServerDockProps) {
  const { t } = useI18n();
  const servers = useServerStore((s) => s.servers);
  const activeServerId = useServerStore((s) => s.activeServerId);
  const workspace = useWorkspaceStore((s) => s.activeWorkspace);
  const userId = useCurrentUserId();
  const homeBadge = useHomeBadge();
  const ui = useServersUi();
  const [menu, setMenu] = useState<{ server: Server; left: number; top: number } | null>(null);


  const openMenu = (event: MouseEvent, server: Server) => {
    event.preventDefault();
    setMenu({ server, ...menuPosition(event.clientX, event.clientY, 212, 96) });
  };

  const menuEntries = (server: Server): MenuEntry[] => {
    const entries: MenuEntry[] = [];
    if (offersSettings(server, userId)) {
      entries.push({
        key: "settings",
        label: t("serverSidebar.menu.settings"),
        onSelect: () => void openAndLog(server).then(() => ui.openSettings(server.id)),
      });
    }
    const owner = server.ownerId === userId;
    entries.push({
      key: "exit",
      label: t(owner ? "serverSidebar.menu.delete" : "serverSidebar.menu.leave"),
      danger: true,
      onSelect: () => ui.requestExit(server.id, "dock"),
    });
    return entries;
  };

  return (
    <nav className="server-dock" aria-label={t("serverSidebar.dockLabel")}>
      <button
        type="button"
        className={workspace === "friends" ? "dock-button is-home is-active" : "dock-button is-home"}
        aria-label={t("serverSidebar.homeAria")}
        onClick={onHome}
      >
        <BrandMark size={22} animated={false} />
        {homeBadge > 0 && <span className="dock-badge">{badgeText(homeBadge)}</span>}
      </button>
      <span className="dock-divider" aria-hidden="true" />
      {servers.map((server) => (
        <button
          key={server.id}
          type="button"
          className={workspace === "server" && server.id === activeServerId ? "dock-button is-active" : "dock-button"}
          aria-label={server.name}
          title={server.name}
          onClick={() => void openAndLog(server)}
          onContextMenu={(event) => openMenu(event, server)}
        >
          {server.iconUrl ? <img src={server.iconUrl} alt="" className="dock-icon" /> : initials(server.name)}
        </button>
      ))}
      <button type="button" className="dock-button is-add" aria-label={t("serverSidebar.addServer")} title={t("serverSidebar.addServer")} onClick={ui.openCreateOrJoin}>
        +
      </button>
      {menu && (
        <Menu
          label={menu.server.name}
          position={{ left: menu.left, top: menu.top }}
          entries={menuEntries(menu.server)}
          onClose={() => setMenu(null)}
        />
      )}
      <ServerDialogs />
    </nav>
  );
}

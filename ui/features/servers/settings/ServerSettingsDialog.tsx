import { useEffect, useState } from "react";
import { useI18n, type TextKey } from "../../../lib/i18n";
import type { PermissionName, Server } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { hasServerPermission } from "../permissions/checks";
import { useServersUi } from "../serversUi";
import { Dialog } from "../../../lib/ui/Dialog";
import { useCurrentUserId } from "../shared/useSelf";
import { GeneralTab } from "./GeneralTab";
import { PermissionsTab } from "./PermissionsTab";
import { RolesTab } from "./RolesTab";
import "./ServerSettingsDialog.css";

export type SettingsTabId = "general" | "permissions" | "roles";

interface TabSpec {
  id: SettingsTabId;
  label: TextKey;
  /** Any one of these opens the tab. */
  needs: PermissionName[];
}

// The emoji, log, ban and invite tabs join this list with their features.
const TABS: TabSpec[] = [
  { id: "general", label: "serverSettings.nav.general", needs: ["ManageServerSettings"] },
  { id: "permissions", label: "serverSettings.nav.permissions", needs: ["EditChannels"] },
  { id: "roles", label: "serverSettings.nav.roles", needs: ["ManageRoles"] },
];

export function visibleTabs(server: Server, userId: string | null): SettingsTabId[] {
  return TABS.filter((tab) => tab.needs.some((p) => hasServerPermission(server, p, userId))).map((tab) => tab.id);
}

export function ServerSettingsDialog() {
  const serverId = useServersUi((s) => s.settingsServerId);
  const server = useServerStore((s) => s.servers.find((x) => x.id === serverId) ?? null);
  const close = useServersUi((s) => s.closeSettings);
  useEffect(() => {
    // The server went away (deleted, left, removed) while its settings were open.
    if (serverId && !server) close();
  }, [serverId, server, close]);
  if (!server) return null;
  return <SettingsFrame key={server.id} server={server} onClose={close} />;
}

function SettingsFrame({ server, onClose }: { server: Server; onClose: () => void }) {
  const { t } = useI18n();
  const userId = useCurrentUserId();
  const tabs = visibleTabs(server, userId);
  const [tab, setTab] = useState<SettingsTabId>(() => tabs[0] ?? "general");
  // A tab in the middle of saving marks itself busy; Escape waits for it.
  const close = () => {
    if (!document.querySelector(".server-settings [data-busy=true]")) onClose();
  };

  const shown = tabs.includes(tab) ? tab : "general";
  return (
    <Dialog labelledBy="server-settings-name" className="server-settings" onClose={close}>
      <aside className="server-settings-side">
        <button type="button" className="icon-button server-settings-close" aria-label={t("serverSettings.modal.closeAria")} onClick={onClose}>
          ×
        </button>
        <p className="kicker">{t("serverSettings.modal.kicker")}</p>
        <h2 id="server-settings-name">{server.name}</h2>
        <p className="muted">{t("serverSettings.modal.body")}</p>
        <div className="server-settings-tabs" role="tablist" aria-orientation="vertical">
          {TABS.filter((spec) => tabs.includes(spec.id)).map((spec) => (
            <button
              key={spec.id}
              type="button"
              role="tab"
              aria-selected={shown === spec.id}
              className={shown === spec.id ? "settings-tab is-active" : "settings-tab"}
              onClick={() => setTab(spec.id)}
            >
              {t(spec.label)}
            </button>
          ))}
        </div>
      </aside>
      <section className="server-settings-main" role="tabpanel">
        {shown === "general" && <GeneralTab server={server} onSaved={onClose} />}
        {shown === "permissions" && <PermissionsTab server={server} />}
        {shown === "roles" && <RolesTab server={server} />}
      </section>
    </Dialog>
  );
}

export function TabHeader({ kicker, title, body }: { kicker: TextKey; title: TextKey; body: TextKey }) {
  const { t } = useI18n();
  return (
    <header className="settings-header">
      <p className="kicker">{t(kicker)}</p>
      <h3>{t(title)}</h3>
      <p className="muted">{t(body)}</p>
    </header>
  );
}

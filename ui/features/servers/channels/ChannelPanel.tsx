import { useCallback, useState, type MouseEvent } from "react";
import { useI18n } from "../../../lib/i18n";
import type { Server } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { hasServerPermission } from "../permissions/checks";
import { useServersUi } from "../serversUi";
import { initials, menuPosition } from "../shared/display";
import { Menu, type MenuEntry } from "../../../lib/ui/Menu";
import { useCurrentUserId } from "../shared/useSelf";
import { topLevelEntries, categoryChannels, type DropTarget } from "./channelLayout";
import { lazyView } from "../../../lib/ui/lazyView";
import type { CreateRequest, Surface } from "./ChannelDialogs";
import { ChannelTree, CHANNEL_SYMBOL } from "./ChannelTree";
import { VoiceChannelChosen } from "./voiceSelection";
import "./ChannelPanel.css";

// The panel's dialogs load the first time one opens.
const CreateDialog = lazyView(() => import("./ChannelDialogs").then((m) => m.CreateDialog), { frame: "dialog" });
const EditDialog = lazyView(() => import("./ChannelDialogs").then((m) => m.EditDialog), { frame: "dialog" });
const DeleteDialog = lazyView(() => import("./ChannelDialogs").then((m) => m.DeleteDialog), { frame: "dialog" });
const OverrideDialog = lazyView(() => import("./OverrideDialog").then((m) => m.OverrideDialog), { frame: "dialog" });

type OpenMenu = { label: string; left: number; top: number; entries: MenuEntry[] };
type PanelDialog =
  | { kind: "create"; request: CreateRequest }
  | { kind: "edit"; surface: Surface }
  | { kind: "delete"; surface: Surface }
  | { kind: "permissions"; surface: Surface };

export interface ChannelPanelProps {
  /** runs when the user picks a voice channel in the list (the app joins it) */
  onVoiceChannelChosen?: (channelId: string) => void;
}

/** The right-hand column of the server workspace for the active server. */
export function ChannelPanel({ onVoiceChannelChosen }: ChannelPanelProps = {}) {
  const server = useServerStore((s) => s.servers.find((x) => x.id === s.activeServerId) ?? null);
  if (!server) return null;
  return (
    <VoiceChannelChosen.Provider value={onVoiceChannelChosen ?? null}>
      <ServerChannelPanel key={server.id} server={server} />
    </VoiceChannelChosen.Provider>
  );
}

function ServerChannelPanel({ server }: { server: Server }) {
  const { t } = useI18n();
  const userId = useCurrentUserId();
  const ui = useServersUi();
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [dialog, setDialog] = useState<PanelDialog | null>(null);
  const closeDialog = useCallback(() => setDialog(null), []);
  const can = (p: Parameters<typeof hasServerPermission>[1]) => hasServerPermission(server, p, userId);
  const owner = server.ownerId === userId;
  const canCreate = can("CreateChannels");

  const endOfTopLevel = (): DropTarget => {
    const s = useServerStore.getState();
    return { scope: "top-level", index: topLevelEntries(s.categories[server.id] ?? [], s.channels[server.id] ?? []).length };
  };
  const create = (kind: "channel" | "category", target: DropTarget = endOfTopLevel(), categoryName: string | null = null) =>
    setDialog({ kind: "create", request: { kind, target, categoryName } });

  const serverMenu = (event: MouseEvent) => {
    event.preventDefault();
    const entries: MenuEntry[] = [];
    if (owner || can("ManageServerSettings") || can("ManageRoles") || can("ManageInvites")) {
      entries.push({ key: "settings", label: t("channelSidebar.serverMenu.settings"), onSelect: () => ui.openSettings(server.id) });
    }
    if (can("CreateInvites")) {
      entries.push({ key: "invite", label: t("channelSidebar.serverMenu.invite"), onSelect: () => ui.openInvite(server.id) });
    }
    if (canCreate) {
      if (entries.length > 0) entries.push({ key: "sep-create", label: "", separator: true });
      entries.push({ key: "create-channel", label: t("channelSidebar.serverMenu.createChannel"), onSelect: () => create("channel") });
      entries.push({ key: "create-category", label: t("channelSidebar.serverMenu.createCategory"), onSelect: () => create("category") });
    }
    entries.push({ key: "sep-exit", label: "", separator: true });
    entries.push({
      key: "exit",
      label: t(owner ? "channelSidebar.serverMenu.deleteServer" : "channelSidebar.serverMenu.leaveServer"),
      danger: true,
      onSelect: () => ui.requestExit(server.id, "panel"),
    });
    const anchor = event.type === "click" ? (event.currentTarget as HTMLElement).getBoundingClientRect() : null;
    const at = anchor ? { x: anchor.left, y: anchor.bottom + 4 } : { x: event.clientX, y: event.clientY };
    setMenu({ label: t("channelSidebar.serverMenuAria", { name: server.name }), entries, ...menuPosition(at.x, at.y, 196, 96) });
  };

  const surfaceMenu = (event: MouseEvent, surface: Surface) => {
    event.preventDefault();
    event.stopPropagation();
    const edit = can("EditChannels");
    const remove = can("DeleteChannels");
    const isCategory = surface.kind === "category";
    if (!(edit || remove || (isCategory && canCreate))) return;
    const entries: MenuEntry[] = [];
    if (surface.kind === "category" && canCreate) {
      const category = surface.category;
      entries.push({
        key: "create",
        label: t("channelSidebar.serverMenu.createChannel"),
        onSelect: () => {
          const kids = categoryChannels(category.id, useServerStore.getState().channels[server.id] ?? []);
          create("channel", { scope: "category", categoryId: category.id, index: kids.length }, category.name);
        },
      });
      entries.push({ key: "sep", label: "", separator: true });
    }
    entries.push({ key: "settings", label: t("common.settings"), disabled: !edit, onSelect: () => setDialog({ kind: "edit", surface }) });
    entries.push({ key: "permissions", label: t("common.permissions"), disabled: !edit, onSelect: () => setDialog({ kind: "permissions", surface }) });
    if (remove) entries.push({ key: "delete", label: t("common.delete"), danger: true, onSelect: () => setDialog({ kind: "delete", surface }) });
    const name = surface.kind === "channel" ? surface.channel.name : surface.category.name;
    setMenu({ label: name, entries, ...menuPosition(event.clientX, event.clientY, 196, 96) });
  };

  const insertMenu = (event: MouseEvent, target: DropTarget, categoryName: string | null) => {
    event.preventDefault();
    event.stopPropagation();
    if (!canCreate) return;
    setMenu({
      label: t("channelSidebar.serverMenu.createChannel"),
      entries: [{ key: "create", label: t("channelSidebar.serverMenu.createChannel"), onSelect: () => create("channel", target, categoryName) }],
      ...menuPosition(event.clientX, event.clientY, 220, 72),
    });
  };

  const creating = dialog?.kind === "create" ? dialog.request.kind : null;
  return (
    <section className="channel-panel" aria-label={server.name}>
      <button
        type="button"
        className={server.backgroundUrl ? "channel-panel-header has-banner" : "channel-panel-header"}
        aria-label={t("channelSidebar.serverMenuAria", { name: server.name })}
        aria-haspopup="menu"
        onClick={serverMenu}
        onContextMenu={serverMenu}
      >
        {server.backgroundUrl && <img className="channel-panel-banner" src={server.backgroundUrl} alt={t("channelSidebar.backgroundAlt", { name: server.name })} />}
        <span className="server-avatar" aria-hidden="true">
          {server.iconUrl ? <img src={server.iconUrl} alt="" /> : initials(server.name)}
        </span>
        <span className="channel-panel-name">{server.name}</span>
        <span className="channel-panel-caret" aria-hidden="true">
          ▾
        </span>
      </button>
      <div className="channel-toolbar">
        <span className="channel-toolbar-title">{t("channelSidebar.toolbar.channels")}</span>
        {canCreate && (
          <>
            <button
              type="button"
              className={creating === "channel" ? "icon-button is-active" : "icon-button"}
              aria-label={t("channelSidebar.toolbar.addChannel")}
              title={t("channelSidebar.toolbar.addChannel")}
              onClick={() => create("channel")}
            >
              {CHANNEL_SYMBOL.text}
            </button>
            <button
              type="button"
              className={creating === "category" ? "icon-button is-active" : "icon-button"}
              aria-label={t("channelSidebar.toolbar.addCategory")}
              title={t("channelSidebar.toolbar.addCategory")}
              onClick={() => create("category")}
            >
              {CHANNEL_SYMBOL.category}
            </button>
          </>
        )}
      </div>
      <ChannelTree
        server={server}
        canDrag={can("ManageChannelOrder")}
        handlers={{
          onContextMenu: surfaceMenu,
          onInsertMenu: insertMenu,
        }}
      />
      {menu && <Menu label={menu.label} position={{ left: menu.left, top: menu.top }} entries={menu.entries} onClose={() => setMenu(null)} />}
      {dialog?.kind === "create" && <CreateDialog serverId={server.id} request={dialog.request} onClose={closeDialog} />}
      {dialog?.kind === "edit" && <EditDialog serverId={server.id} surface={dialog.surface} onClose={closeDialog} />}
      {dialog?.kind === "delete" && <DeleteDialog serverId={server.id} surface={dialog.surface} onClose={closeDialog} />}
      {dialog?.kind === "permissions" && <OverrideDialog serverId={server.id} surface={dialog.surface} onClose={closeDialog} />}
    </section>
  );
}

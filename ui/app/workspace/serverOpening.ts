import { serverApi } from "../../lib/api/serverApi";
import type { Channel, Server } from "../../lib/records";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { loadServerSnapshot } from "../../features/servers";
import { joinServer } from "../../lib/realtime";

export type ServerToOpen = { server: Server } | { serverId: string };

/**
 * Opens a server that an invite led to: the record the join answered (or the one the store
 * already has, fetched when missing), then its group, its snapshot and its first text channel.
 */
export async function openServerForInvite(target: ServerToOpen): Promise<void> {
  const servers = useServerStore.getState();
  let serverId: string;
  if ("server" in target) {
    serverId = target.server.id;
    if (servers.servers.some((s) => s.id === serverId)) servers.updateServer(target.server);
    else servers.addServer(target.server);
  } else {
    serverId = target.serverId;
    if (!servers.servers.some((s) => s.id === serverId)) {
      const fetched = await serverApi.getServer(serverId);
      if (!useServerStore.getState().servers.some((s) => s.id === serverId)) useServerStore.getState().addServer(fetched);
    }
  }

  useWorkspaceStore.getState().setActiveWorkspace("server");
  useServerStore.getState().setActiveServer(serverId);
  try {
    await joinServer(serverId);
  } catch (error) {
    console.warn("[app] joining the server's live updates failed", error);
  }

  let channels: Channel[] = useServerStore.getState().channels[serverId] ?? [];
  try {
    channels = await loadServerSnapshot(serverId);
  } catch (error) {
    console.warn("[app] loading the opened server failed", error);
  }
  // The user may have moved on while the snapshot loaded.
  if (useServerStore.getState().activeServerId !== serverId) return;
  const firstText = channels.find((c) => c.type === "text") ?? null;
  const active = firstText ?? channels[0] ?? null;
  useServerStore.getState().setActiveTextChannel(firstText?.id ?? null);
  useServerStore.getState().setActiveChannel(active?.id ?? null);
}

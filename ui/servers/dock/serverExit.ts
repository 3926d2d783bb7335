import { serverApi } from "../../core/api/serverApi";
import { translate } from "../../core/i18n";
import type { Server } from "../../core/records";
import { useServerStore } from "../../core/stores/useServerStore";
import { toast } from "../../core/stores/useToastStore";
import { useVoiceStore } from "../../core/stores/useVoiceStore";
import { useWorkspaceStore } from "../../core/stores/useWorkspaceStore";
import { realtimeLink, voiceLink } from "../integrations";
import type { ExitOrigin } from "../serversUi";
import { openServer } from "../snapshot/serverSnapshot";

export type ExitMode = "delete" | "leave";

export const exitModeFor = (server: Server, userId: string | null): ExitMode => (server.ownerId === userId ? "delete" : "leave");

/**
 * Deletes (owner) or leaves a server after the user confirmed. Voice in that server is left
 * first; from the dock only when the server is also the one shown. Throws when the service
 * refuses, with nothing changed locally.
 */
export async function exitServer(server: Server, mode: ExitMode, origin: ExitOrigin): Promise<void> {
  const servers = useServerStore.getState();
  const voiceChannel = useVoiceStore.getState().activeChannelId;
  const inThisServer = voiceChannel !== null && (servers.channels[server.id] ?? []).some((c) => c.id === voiceChannel);
  const wasActive = servers.activeServerId === server.id;
  if (inThisServer && (origin === "panel" || wasActive)) await voiceLink.leaveVoiceChannel();

  if (mode === "delete") await serverApi.delete(server.id);
  else await serverApi.leave(server.id);

  await realtimeLink.leaveServer(server.id);
  useServerStore.getState().removeServer(server.id);
  toast.success(translate(mode === "delete" ? "serverManage.success.delete" : "serverManage.success.leave"));

  const workspace = useWorkspaceStore.getState();
  if (origin === "panel") {
    workspace.setActiveWorkspace("friends");
    return;
  }
  const next = useServerStore.getState().servers[0];
  if (workspace.activeWorkspace === "server" && wasActive && next) {
    await openServer(next).catch((error: unknown) => console.warn("[servers] opening the next server failed", error));
  }
}

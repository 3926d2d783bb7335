import { serverApi } from "../../../lib/api/serverApi";
import { translate } from "../../../lib/i18n";
import type { Server } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { toast } from "../../../lib/stores/useToastStore";
import { useWorkspaceStore } from "../../../lib/stores/useWorkspaceStore";
import { leaveServer } from "../../../lib/realtime";
import type { ExitOrigin } from "../serversUi";
import { openServer } from "../snapshot/serverSnapshot";

export type ExitMode = "delete" | "leave";

export const exitModeFor = (server: Server, userId: string | null): ExitMode => (server.ownerId === userId ? "delete" : "leave");

/**
 * Deletes (owner) or leaves a server after the user confirmed. Throws when the service
 * refuses, with nothing changed locally.
 */
export async function exitServer(server: Server, mode: ExitMode, origin: ExitOrigin): Promise<void> {
  const servers = useServerStore.getState();
  const wasActive = servers.activeServerId === server.id;
  if (mode === "delete") await serverApi.delete(server.id);
  else await serverApi.leave(server.id);

  try {
    await leaveServer(server.id);
  } catch (error) {
    console.warn("[servers] leaving the server's live updates failed", error);
  }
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

import { loadServerSnapshot } from "./serverSnapshot";

/**
 * The reload that ends every edit made from the dock, the channel panel or the settings: the
 * snapshot of that server, without repairing the selection. A failed reload keeps the data
 * already shown; the edit itself has succeeded.
 */
export async function reloadServer(serverId: string): Promise<void> {
  try {
    await loadServerSnapshot(serverId);
  } catch (error) {
    console.warn("[servers] reloading the server failed", error);
  }
}

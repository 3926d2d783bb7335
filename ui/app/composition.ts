import { refreshServerStructure } from "../features/servers";
import { onServerStructureChange } from "../lib/realtime";

/**
 * Connects what the shared layer announces to the features that act on it. The hub's
 * structure events (layout, roles, members, server) reload that server's snapshot.
 */
export function composeFeatures(): void {
  onServerStructureChange((serverId) =>
    refreshServerStructure(serverId).catch((error: unknown) => console.warn("[app] refreshing the server failed", error)),
  );
}

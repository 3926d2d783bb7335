import { refreshServerStructure } from "../features/servers";
import { installVoice } from "../features/voice";
import { onServerStructureChange } from "../lib/realtime";

/**
 * Connects what the shared layer announces to the features that act on it. The hub's
 * structure events (layout, roles, members, server) reload that server's snapshot; the voice
 * feature takes the hub's mute, move and removal events.
 */
export function composeFeatures(): void {
  installVoice();
  onServerStructureChange((serverId) =>
    refreshServerStructure(serverId).catch((error: unknown) => console.warn("[app] refreshing the server failed", error)),
  );
}

import { joinConversationVoice, joinVoiceChannel, readVoiceResumeRecord } from "../../features/voice";
import type { Server } from "../../lib/records";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";

/**
 * Rejoins the room the window was in before it reloaded. Returns whether it opened something
 * (a server or a conversation), in which case the start-up opens nothing else. A remembered
 * room that no longer matches what loaded is left alone.
 */
export async function resumeVoiceRoom(servers: readonly Server[], openServer: (server: Server) => Promise<void>): Promise<boolean> {
  const record = readVoiceResumeRecord();
  if (!record) return false;
  if (record.scope === "conversation") {
    if (!useConversationStore.getState().summaries[record.roomId]) return false;
    const workspace = useWorkspaceStore.getState();
    workspace.setActiveWorkspace("friends");
    workspace.setSelectedConversationId(record.roomId);
    void joinConversationVoice(record.roomId);
    return true;
  }
  const server = servers.find((s) => s.id === record.serverId);
  if (!server) return false;
  await openServer(server);
  if (useServerStore.getState().activeServerId !== server.id) return true;
  const channel = useServerStore.getState().channels[server.id]?.find((c) => c.id === record.roomId && c.type === "voice");
  if (channel) {
    useServerStore.getState().setActiveChannel(channel.id);
    void joinVoiceChannel(channel.id);
  }
  return true;
}

import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useVoiceStore } from "../../lib/stores/useVoiceStore";

/** Where the user's voice room is, as the user dock names it; null when not in a room. */
export function useVoiceLocation(): string | null {
  const scope = useVoiceStore((s) => s.activeScope);
  const channelId = useVoiceStore((s) => s.activeChannelId);
  const conversationId = useVoiceStore((s) => s.activeConversationId);
  const servers = useServerStore((s) => s.servers);
  const channels = useServerStore((s) => s.channels);
  const summary = useConversationStore((s) => (conversationId ? s.summaries[conversationId] : undefined));

  if (scope === "channel" && channelId) {
    for (const [serverId, list] of Object.entries(channels)) {
      const channel = list.find((c) => c.id === channelId);
      if (!channel) continue;
      const server = servers.find((s) => s.id === serverId);
      return `${server?.name ?? ""} / ${channel.name}`;
    }
    return null;
  }
  if (scope === "conversation" && conversationId) {
    const name = summary?.name?.trim();
    if (name) return name;
    const members = (summary?.members ?? []).slice(0, 3).map((m) => m.displayName).filter(Boolean);
    return members.length > 0 ? members.join(", ") : "Sesli sohbet";
  }
  return null;
}

import type { Channel } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";

const NO_CHANNELS: Channel[] = [];

/**
 * The channel the centre of a server shows: the active channel while it exists, else the kept
 * text channel. The active channel can be unset while a text channel is kept (a server's first
 * text channel arrives after it was opened), so the channel list's selected row and the chat
 * both read this one answer instead of one field each.
 */
export function shownChannel(
  channels: readonly Channel[],
  selection: { activeChannelId: string | null; activeTextChannelId: string | null },
): Channel | null {
  const active = channels.find((c) => c.id === selection.activeChannelId);
  if (active) return active;
  return channels.find((c) => c.id === selection.activeTextChannelId && c.type === "text") ?? null;
}

/** The shown channel of the active server. */
export function useShownChannel(): Channel | null {
  const channels = useServerStore((s) => (s.activeServerId ? (s.channels[s.activeServerId] ?? NO_CHANNELS) : NO_CHANNELS));
  const activeChannelId = useServerStore((s) => s.activeChannelId);
  const activeTextChannelId = useServerStore((s) => s.activeTextChannelId);
  return shownChannel(channels, { activeChannelId, activeTextChannelId });
}

import { create } from "zustand";
import { describeApiError } from "../../../lib/api/errors";
import { serverApi } from "../../../lib/api/serverApi";
import type { Channel, ChannelCategory } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { toast } from "../../../lib/stores/useToastStore";
import { reloadServer } from "../snapshot/reload";
import { computeChannelLayout, layoutPayload, PROVISIONAL_POSITION, type DropTarget, type LayoutLists } from "./channelLayout";

/** Set while a layout save runs: no drag starts, and a drop only ends its drag. */
export const useLayoutSaving = create<{ saving: boolean }>()(() => ({ saving: false }));

/**
 * Shows the new layout at once and sends all of it. When the service refuses, the reload puts
 * the service's order back.
 */
export async function applyChannelLayout(serverId: string, lists: LayoutLists): Promise<void> {
  const store = useServerStore.getState();
  store.setCategories(serverId, lists.categories);
  store.setChannels(serverId, lists.channels);
  useLayoutSaving.setState({ saving: true });
  try {
    await serverApi.reorderChannelLayout(serverId, layoutPayload(lists));
  } catch (error) {
    toast.error(describeApiError(error, "channelSidebar.reorderFailed"));
    await reloadServer(serverId);
  } finally {
    useLayoutSaving.setState({ saving: false });
  }
}

function currentLists(serverId: string): LayoutLists {
  const store = useServerStore.getState();
  return { categories: store.categories[serverId] ?? [], channels: store.channels[serverId] ?? [] };
}

/** Moves an existing channel or category; false when the move is impossible. */
export async function moveLayoutItem(serverId: string, item: { kind: "category" | "channel"; id: string }, target: DropTarget): Promise<boolean> {
  const { categories, channels } = currentLists(serverId);
  const next = computeChannelLayout(categories, channels, item, target);
  if (!next) return false;
  await applyChannelLayout(serverId, next);
  return true;
}

/**
 * A record the service just created joins the layout at the end, then moves to the slot the
 * user chose. When that move is impossible the server is simply reloaded.
 */
export async function placeCreated(serverId: string, created: Channel | ChannelCategory, kind: "category" | "channel", target: DropTarget): Promise<void> {
  const { categories, channels } = currentLists(serverId);
  const waiting = { ...created, position: PROVISIONAL_POSITION };
  const lists: LayoutLists =
    kind === "category"
      ? { categories: [...categories.filter((c) => c.id !== created.id), waiting as ChannelCategory], channels }
      : {
          categories,
          channels: [
            ...channels.filter((c) => c.id !== created.id),
            { ...(waiting as Channel), categoryId: target.scope === "category" ? target.categoryId : null },
          ],
        };
  const next = computeChannelLayout(lists.categories, lists.channels, { kind, id: created.id }, target);
  if (!next) {
    await reloadServer(serverId);
    return;
  }
  await applyChannelLayout(serverId, next);
}

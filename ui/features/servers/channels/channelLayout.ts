import { compareText } from "../../../lib/i18n";
import type { Channel, ChannelCategory, ChannelLayout } from "../../../lib/records";

/**
 * A server's layout is one top-level sequence mixing categories and uncategorised channels,
 * plus one sequence of channels per category, each ordered by position then id. A channel
 * whose category is not known here (the service hid it) is drawn and moved as uncategorised.
 */

export type LayoutItem = { kind: "category" | "channel"; id: string };
export type DropTarget = { scope: "top-level"; index: number } | { scope: "category"; categoryId: string; index: number };

export interface LayoutLists {
  categories: ChannelCategory[];
  channels: Channel[];
}

export type TopLevelEntry = { kind: "category"; category: ChannelCategory } | { kind: "channel"; channel: Channel };

const byPosition = (a: { position: number; id: string }, b: { position: number; id: string }) =>
  a.position - b.position || compareText(a.id, b.id);

export function isTopLevel(channel: Channel, categoryIds: ReadonlySet<string>): boolean {
  return channel.categoryId == null || !categoryIds.has(channel.categoryId);
}

export function topLevelEntries(categories: readonly ChannelCategory[], channels: readonly Channel[]): TopLevelEntry[] {
  const categoryIds = new Set(categories.map((c) => c.id));
  const entries: (TopLevelEntry & { position: number; id: string })[] = [
    ...categories.map((category) => ({ kind: "category" as const, category, position: category.position, id: category.id })),
    ...channels
      .filter((channel) => isTopLevel(channel, categoryIds))
      .map((channel) => ({ kind: "channel" as const, channel, position: channel.position, id: channel.id })),
  ];
  return entries.sort(byPosition).map(({ position: _p, id: _i, ...entry }) => entry as TopLevelEntry);
}

export function categoryChannels(categoryId: string, channels: readonly Channel[]): Channel[] {
  return channels.filter((c) => c.categoryId === categoryId).sort(byPosition);
}

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/**
 * Moves one item to a drop target and renumbers every position densely from 0; gives the new
 * full lists (copies), or null when the move is impossible (unknown item or category, or a
 * category dropped inside a category).
 *
 * Drop indices name slots of the sequence as drawn, before the item was lifted out of it. When
 * the item came out of the same sequence before the slot, the slot moves up by one; only then
 * is it kept inside the shortened sequence, so the slot after the last entry still means "at
 * the end" for an item lifted from further up.
 */
export function computeChannelLayout(
  categories: readonly ChannelCategory[],
  channels: readonly Channel[],
  item: LayoutItem,
  target: DropTarget,
): LayoutLists | null {
  const categoryIds = new Set(categories.map((c) => c.id));
  const top: LayoutItem[] = topLevelEntries(categories, channels).map((entry) =>
    entry.kind === "category" ? { kind: "category", id: entry.category.id } : { kind: "channel", id: entry.channel.id },
  );
  const children = new Map<string, string[]>(categories.map((c) => [c.id, categoryChannels(c.id, channels).map((ch) => ch.id)]));

  let removedTop: number | null = null;
  let removedFrom: { categoryId: string; index: number } | null = null;
  const moved = item.kind === "channel" ? channels.find((c) => c.id === item.id) : undefined;
  if (item.kind === "channel" && moved && !isTopLevel(moved, categoryIds)) {
    const list = children.get(moved.categoryId!)!;
    const index = list.indexOf(item.id);
    if (index < 0) return null;
    list.splice(index, 1);
    removedFrom = { categoryId: moved.categoryId!, index };
  } else {
    const index = top.findIndex((entry) => entry.kind === item.kind && entry.id === item.id);
    if (index < 0) return null;
    top.splice(index, 1);
    removedTop = index;
  }

  if (target.scope === "top-level") {
    let at = target.index;
    if (removedTop !== null && removedTop < at) at -= 1;
    top.splice(clamp(at, 0, top.length), 0, item);
  } else {
    if (item.kind === "category") return null;
    const list = children.get(target.categoryId);
    if (!list) return null;
    let at = target.index;
    if (removedFrom !== null && removedFrom.categoryId === target.categoryId && removedFrom.index < at) at -= 1;
    list.splice(clamp(at, 0, list.length), 0, item.id);
  }

  const categoryPosition = new Map<string, number>();
  const channelPlace = new Map<string, { categoryId: string | null; position: number }>();
  top.forEach((entry, position) => {
    if (entry.kind === "category") categoryPosition.set(entry.id, position);
    else channelPlace.set(entry.id, { categoryId: null, position });
  });
  for (const [categoryId, list] of children) {
    list.forEach((id, position) => channelPlace.set(id, { categoryId, position }));
  }
  return {
    categories: categories.map((c) => ({ ...c, position: categoryPosition.get(c.id) ?? c.position })),
    channels: channels.map((c) => {
      const place = channelPlace.get(c.id);
      return place ? { ...c, categoryId: place.categoryId, position: place.position } : { ...c };
    }),
  };
}

/** What the service receives: every category and every channel with its place. */
export function layoutPayload(lists: LayoutLists): ChannelLayout {
  return {
    categories: lists.categories.map((c) => ({ id: c.id, position: c.position })),
    channels: lists.channels.map((c) => ({ id: c.id, categoryId: c.categoryId ?? null, position: c.position })),
  };
}

/** Where a new record waits before the layout move puts it at its slot: after everything. */
export const PROVISIONAL_POSITION = Number.MAX_SAFE_INTEGER;

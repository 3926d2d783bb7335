import { useState, type MouseEvent, type PointerEvent, type ReactNode } from "react";
import { useI18n } from "../../../lib/i18n";
import type { Channel, ChannelCategory, Server, ServerMember } from "../../../lib/records";
import { useNotificationStore } from "../../../lib/stores/useNotificationStore";
import { useReadStateStore } from "../../../lib/stores/useReadStateStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useVoiceStore } from "../../../lib/stores/useVoiceStore";
import { badgeText } from "../shared/display";
import { dropUnder, usePointerDrag } from "../shared/usePointerDrag";
import { selectChannel } from "../snapshot/serverSnapshot";
import { categoryChannels, topLevelEntries, type DropTarget, type LayoutItem } from "./channelLayout";
import { moveLayoutItem, useLayoutSaving } from "./layoutActions";
import { shownChannel } from "./shownChannel";
import { VoiceOccupants } from "./VoiceOccupants";
import { useVoiceChannelChosen } from "./voiceSelection";

const EMPTY: never[] = [];

export const CHANNEL_SYMBOL = { text: "#", voice: "◉", category: "≡" } as const;

/** A hovered drop target and the key the view highlights it by. */
interface HoverTarget {
  key: string;
  drop: DropTarget;
}

export interface TreeHandlers {
  onContextMenu(event: MouseEvent, subject: { kind: "channel"; channel: Channel } | { kind: "category"; category: ChannelCategory }): void;
  onInsertMenu(event: MouseEvent, target: DropTarget, categoryName: string | null): void;
}

function readTarget(element: HTMLElement, item: LayoutItem): HoverTarget | null {
  const { drop, scope, categoryId, index } = element.dataset;
  const at = Number(index);
  if (scope === "category") {
    // Categories never go inside a category.
    if (item.kind === "category" || !categoryId) return null;
    return { key: `${drop}:${categoryId}:${index ?? "end"}`, drop: { scope: "category", categoryId, index: Number.isFinite(at) ? at : Number.MAX_SAFE_INTEGER } };
  }
  if (scope === "top-level" && Number.isFinite(at)) return { key: `${drop}:top:${at}`, drop: { scope: "top-level", index: at } };
  return null;
}

function Slot({ scope, categoryId, index, active, onInsertMenu }: { scope: "top-level" | "category"; categoryId?: string; index: number; active: boolean; onInsertMenu: (event: MouseEvent) => void }) {
  return (
    <div
      className={active ? "drop-slot is-active" : "drop-slot"}
      data-drop="slot"
      data-scope={scope}
      data-category-id={categoryId}
      data-index={index}
      aria-hidden="true"
      onContextMenu={onInsertMenu}
    />
  );
}

/** Categories with their channels and the uncategorised channels, in layout order, with drag and drop. */
export function ChannelTree({ server, canDrag, handlers }: { server: Server; canDrag: boolean; handlers: TreeHandlers }) {
  const { t } = useI18n();
  const categories = useServerStore((s) => s.categories[server.id] ?? EMPTY);
  const channels = useServerStore((s) => s.channels[server.id] ?? EMPTY);
  const members = useServerStore((s) => s.members[server.id] ?? EMPTY);
  const saving = useLayoutSaving((s) => s.saving);
  const [collapsed, setCollapsed] = useState<Record<string, boolean>>({});

  const { drag, press } = usePointerDrag<LayoutItem, HoverTarget>({
    bodyClass: "is-channel-dragging",
    resolveTarget: (x, y, item) => dropUnder(x, y, (element) => readTarget(element, item)),
    onDrop: (item, target) => {
      if (useLayoutSaving.getState().saving) return;
      void moveLayoutItem(server.id, item, target.drop);
    },
  });

  const pressRow = (event: PointerEvent, item: LayoutItem) => {
    if (canDrag && !saving) press(event, item);
  };
  const hovered = drag?.target?.key ?? null;
  const entries = topLevelEntries(categories, channels);

  const slot = (scope: "top-level" | "category", index: number, category?: ChannelCategory) => (
    <Slot
      key={`slot-${scope}-${category?.id ?? ""}-${index}`}
      scope={scope}
      categoryId={category?.id}
      index={index}
      active={hovered === `slot:${scope === "category" ? category!.id : "top"}:${index}`}
      onInsertMenu={(event) =>
        handlers.onInsertMenu(event, category ? { scope: "category", categoryId: category.id, index } : { scope: "top-level", index }, category?.name ?? null)
      }
    />
  );

  const channelRow = (channel: Channel, scope: "top-level" | "category", index: number) => (
    <ChannelRowView
      key={channel.id}
      server={server}
      channel={channel}
      members={members}
      draggable={canDrag}
      dropAttrs={{ "data-drop": "row", "data-scope": scope, "data-category-id": scope === "category" ? (channel.categoryId ?? undefined) : undefined, "data-index": index }}
      dropActive={hovered === `row:${scope === "category" ? channel.categoryId : "top"}:${index}`}
      dragging={drag?.item.kind === "channel" && drag.item.id === channel.id}
      onPress={(event) => pressRow(event, { kind: "channel", id: channel.id })}
      onContextMenu={(event) => handlers.onContextMenu(event, { kind: "channel", channel })}
    />
  );

  const rows: ReactNode[] = [slot("top-level", 0)];
  entries.forEach((entry, index) => {
    if (entry.kind === "channel") {
      rows.push(channelRow(entry.channel, "top-level", index));
    } else {
      const category = entry.category;
      const kids = categoryChannels(category.id, channels);
      const isCollapsed = collapsed[category.id] === true;
      const toggle = () => setCollapsed((c) => ({ ...c, [category.id]: !isCollapsed }));
      const appendKey = `category:${category.id}:end`;
      rows.push(
        <div key={category.id} className="channel-category">
          <div
            role="button"
            tabIndex={0}
            aria-expanded={!isCollapsed}
            className={[
              "category-row",
              canDrag ? "is-draggable" : "",
              hovered === appendKey ? "is-drop-active" : "",
              drag?.item.kind === "category" && drag.item.id === category.id ? "is-dragging" : "",
            ]
              .filter(Boolean)
              .join(" ")}
            data-drop="category"
            data-scope="category"
            data-category-id={category.id}
            onPointerDown={(event) => pressRow(event, { kind: "category", id: category.id })}
            onClick={toggle}
            onKeyDown={(event) => {
              if (event.key === "Enter" || event.key === " ") {
                event.preventDefault();
                toggle();
              }
            }}
            onContextMenu={(event) => handlers.onContextMenu(event, { kind: "category", category })}
          >
            <span className={isCollapsed ? "category-caret is-collapsed" : "category-caret"} aria-hidden="true">
              ▾
            </span>
            <span className="channel-symbol" aria-hidden="true">
              {CHANNEL_SYMBOL.category}
            </span>
            <span className="category-name">{category.name}</span>
          </div>
          {!isCollapsed && (
            <div
              className={hovered === appendKey ? "category-children is-drop-active" : "category-children"}
              data-drop="category"
              data-scope="category"
              data-category-id={category.id}
            >
              {slot("category", 0, category)}
              {kids.flatMap((child, childIndex) => [channelRow(child, "category", childIndex), slot("category", childIndex + 1, category)])}
            </div>
          )}
        </div>,
      );
    }
    rows.push(slot("top-level", index + 1));
  });

  const preview = drag && (
    <div className="drag-preview" style={{ left: drag.x + 8, top: drag.y + 8 }} aria-hidden="true">
      <DragPreview item={drag.item} categories={categories} channels={channels} />
    </div>
  );

  return (
    <div
      className={saving ? "channel-tree is-reordering" : "channel-tree"}
      role="tree"
      aria-label={t("channelSidebar.toolbar.channels")}
      onContextMenu={(event) => {
        if (event.target === event.currentTarget) handlers.onInsertMenu(event, { scope: "top-level", index: entries.length }, null);
      }}
    >
      {rows}
      {preview}
    </div>
  );
}

function DragPreview({ item, categories, channels }: { item: LayoutItem; categories: readonly ChannelCategory[]; channels: readonly Channel[] }) {
  const { t } = useI18n();
  if (item.kind === "category") {
    const category = categories.find((c) => c.id === item.id);
    return (
      <>
        <span className="channel-symbol">{CHANNEL_SYMBOL.category}</span> <strong>{category?.name}</strong>
        <small>{t("channelSidebar.preview.moveCategory")}</small>
      </>
    );
  }
  const channel = channels.find((c) => c.id === item.id);
  const voice = channel?.type === "voice";
  return (
    <>
      <span className="channel-symbol">{voice ? CHANNEL_SYMBOL.voice : CHANNEL_SYMBOL.text}</span> <strong>{channel?.name}</strong>
      <small>{t(voice ? "channelSidebar.preview.moveVoiceChannel" : "channelSidebar.preview.moveTextChannel")}</small>
    </>
  );
}

interface RowProps {
  server: Server;
  channel: Channel;
  members: readonly ServerMember[];
  draggable: boolean;
  dropAttrs: Record<string, string | number | undefined>;
  dropActive: boolean;
  dragging: boolean;
  onPress: (event: PointerEvent) => void;
  onContextMenu: (event: MouseEvent) => void;
}

function ChannelRowView({ server, channel, members, draggable, dropAttrs, dropActive, dragging, onPress, onContextMenu }: RowProps) {
  const { t } = useI18n();
  const active = useServerStore((s) => shownChannel(s.channels[channel.serverId] ?? EMPTY, s)?.id === channel.id);
  const unread = useReadStateStore((s) => s.counts[channel.id] ?? 0);
  const mentions = useNotificationStore((s) => s.channelTagCounts[channel.id] ?? 0);
  const connected = useVoiceStore((s) => s.activeChannelId === channel.id);
  const occupants = useVoiceStore((s) => (s.activeChannelId === channel.id ? s.participants.length : (s.channelParticipants[channel.id]?.length ?? 0)));
  const isText = channel.type === "text";
  const voiceChosen = useVoiceChannelChosen();

  const className = [
    "channel-row",
    active ? "is-active" : "",
    isText && unread > 0 && !active ? "is-unread" : "",
    connected ? "is-connected" : "",
    draggable ? "is-draggable" : "",
    dropActive ? "is-drop-active" : "",
    dragging ? "is-dragging" : "",
  ]
    .filter(Boolean)
    .join(" ");

  return (
    <div className="channel-entry">
      <button
        type="button"
        role="treeitem"
        aria-selected={active}
        className={className}
        {...dropAttrs}
        onPointerDown={onPress}
        onClick={() => {
          void selectChannel(channel);
          if (!isText) voiceChosen?.(channel.id);
        }}
        onContextMenu={onContextMenu}
        title={channel.topic ?? undefined}
      >
        <span className="channel-symbol" aria-hidden="true">
          {isText ? CHANNEL_SYMBOL.text : CHANNEL_SYMBOL.voice}
        </span>
        <span className="channel-name">{channel.name}</span>
        {isText && mentions > 0 && <span className="badge is-mention">{badgeText(mentions)}</span>}
        {!isText && occupants > 0 && <span className="badge">{badgeText(occupants)}</span>}
        {!isText && connected && !active && <span className="badge is-connected">{t("channelSidebar.voice.connected")}</span>}
      </button>
      {!isText && <VoiceOccupants serverId={server.id} channelId={channel.id} members={members} />}
    </div>
  );
}

import { useState, type KeyboardEvent, type MouseEvent } from "react";
import { serverApi } from "../../../lib/api/serverApi";
import { useI18n, type Translate } from "../../../lib/i18n";
import type { Role, ServerMember } from "../../../lib/records";
import { useFriendsStore } from "../../../lib/stores/useFriendsStore";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { toast } from "../../../lib/stores/useToastStore";
import { useUserPopoutStore } from "../../../lib/stores/useUserPopoutStore";
import { Menu, type MenuEntry } from "../../../lib/ui/Menu";
import { PersonAvatar, presenceLook } from "../../../lib/ui/PersonAvatar";
import { menuPosition } from "../shared/display";
import { useCurrentUserId } from "../shared/useSelf";
import { groupMembers, memberNameColour, shownName, type MemberGroup } from "./grouping";
import "./MembersPanel.css";

/** How the app blocks or unblocks a person (with its toasts); a refusal rejects. */
export type SetBlocked = (user: { userId: string; displayName: string }, blocked: boolean) => Promise<void>;

const NO_MEMBERS: never[] = [];
const MENU_WIDTH = 196;
const MENU_HEIGHT = 520;

function anchorOf(element: HTMLElement) {
  const r = element.getBoundingClientRect();
  return { top: r.top, left: r.left, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
}

function MemberCard({ member, serverId, roles, onMenu, t }: { member: ServerMember; serverId: string; roles: readonly Role[]; onMenu: (m: ServerMember, x: number, y: number) => void; t: Translate }) {
  const name = shownName(member);
  const colour = memberNameColour(member, roles);
  const look = presenceLook(member.status);
  const open = (element: HTMLElement) =>
    useUserPopoutStore.getState().openPopout({ userId: member.userId, serverId, anchorRect: anchorOf(element), source: "member-list" });
  return (
    <li
      className="member-card"
      role="button"
      tabIndex={0}
      aria-label={name}
      onClick={(event) => open(event.currentTarget)}
      onKeyDown={(event: KeyboardEvent<HTMLLIElement>) => {
        if (event.key !== "Enter" && event.key !== " ") return;
        event.preventDefault();
        open(event.currentTarget);
      }}
      onContextMenu={(event: MouseEvent<HTMLLIElement>) => {
        event.preventDefault();
        onMenu(member, event.clientX, event.clientY);
      }}
    >
      <PersonAvatar name={name} avatarUrl={member.avatarUrl} status={member.status} size={32} />
      <span className="member-card-text">
        <span className="member-card-name" style={colour ? { color: colour } : undefined}>
          {name}
          {member.isBot && <span className="badge is-bot">{t("common.botBadge")}</span>}
        </span>
        <span className="member-card-status">{member.isMuted ? t("members.status.serverMuted") : t(look.labelKey)}</span>
      </span>
    </li>
  );
}

function groupTitle(group: MemberGroup, complete: boolean, t: Translate): string {
  const title = group.kind === "online" ? t("members.group.online") : group.kind === "offline" ? t("members.group.offline") : (group.title ?? "");
  return complete ? `${title} — ${group.members.length}` : title;
}

/** The people of the shown server, grouped; a card opens the user card, a right click the member menu. */
export interface MembersPanelProps {
  serverId: string;
  onSetBlocked: SetBlocked;
  /** Opens (or creates) the direct conversation with a member. */
  onSendMessage: (userId: string) => Promise<unknown>;
}

export function MembersPanel({ serverId, onSetBlocked, onSendMessage }: MembersPanelProps) {
  const { t } = useI18n();
  const ownId = useCurrentUserId();
  const members = useServerStore((s) => s.memberDirectory[serverId] ?? NO_MEMBERS);
  const roles = useServerStore((s) => s.roles[serverId] ?? NO_MEMBERS);
  const directory = useServerStore((s) => s.memberDirectoryState[serverId]);
  const blocked = useFriendsStore((s) => s.blockedUsers);
  const [menu, setMenu] = useState<{ member: ServerMember; left: number; top: number } | null>(null);
  const [busy, setBusy] = useState<ReadonlySet<string>>(() => new Set());
  const [opening, setOpening] = useState<string | null>(null);

  if (members.length === 0) {
    return (
      <section className="members-panel is-empty" aria-label={t("members.placeholder.title")}>
        <h2>{t("members.placeholder.title")}</h2>
        <p className="muted">{t("members.placeholder.body")}</p>
      </section>
    );
  }

  const nextCursor = directory?.nextCursor ?? null;
  const fetching = directory?.loading ?? false;
  const complete = nextCursor === null && !fetching;
  const groups = groupMembers(members, roles);

  const loadMore = async () => {
    const store = useServerStore.getState();
    if (!nextCursor || store.memberDirectoryState[serverId]?.loading) return;
    store.setMemberDirectoryLoading(serverId, true);
    try {
      const page = await serverApi.getMemberDirectoryPage(serverId, nextCursor, 120);
      useServerStore.getState().appendMemberDirectoryPage(serverId, page);
    } catch (error) {
      console.warn("[servers] the next member page could not be read", error);
      toast.error(t("social.memberDirectoryLoadFailed"));
    } finally {
      useServerStore.getState().setMemberDirectoryLoading(serverId, false);
    }
  };

  const toggleBlock = async (member: ServerMember, block: boolean) => {
    setBusy((old) => new Set(old).add(member.userId));
    try {
      await onSetBlocked({ userId: member.userId, displayName: shownName(member) }, block);
    } catch {
      // The failure showed its own toast; the entry reads as before.
    } finally {
      setBusy((old) => {
        const next = new Set(old);
        next.delete(member.userId);
        return next;
      });
    }
  };

  const entriesFor = (member: ServerMember): MenuEntry[] => {
    if (member.userId === ownId || member.isBot) return [];
    const isBlocked = blocked.some((b) => b.userId === member.userId);
    const running = busy.has(member.userId);
    const label = isBlocked
      ? running ? t("moderation.menu.unblocking") : t("moderation.menu.unblock")
      : running ? t("moderation.menu.blocking") : t("moderation.menu.block");
    const message = async () => {
      setOpening(member.userId);
      try {
        await onSendMessage(member.userId);
      } finally {
        setOpening(null);
      }
    };
    return [
      {
        key: "message",
        label: opening === member.userId ? t("moderation.menu.messageOpening") : t("moderation.menu.message"),
        disabled: opening !== null,
        onSelect: () => void message(),
      },
      { key: "block", label, danger: !isBlocked, disabled: running, onSelect: () => void toggleBlock(member, !isBlocked) },
    ];
  };

  const openMenu = (member: ServerMember, x: number, y: number) => {
    if (entriesFor(member).length === 0) return;
    setMenu({ member, ...menuPosition(x, y, MENU_WIDTH + 12, Math.min(MENU_HEIGHT, window.innerHeight) + 12) });
  };

  return (
    <div className="members-panel">
      {groups.map((group) => (
        <div key={group.key} className="member-group">
          <h3 className="member-group-title">{groupTitle(group, complete, t)}</h3>
          <ul className="member-list">
            {group.members.map((member) => (
              <MemberCard key={member.userId} member={member} serverId={serverId} roles={roles} onMenu={openMenu} t={t} />
            ))}
          </ul>
        </div>
      ))}
      {nextCursor && (
        <button type="button" className="button is-small is-quiet" disabled={fetching} onClick={() => void loadMore()}>
          {fetching ? t("common.loading") : t("members.loadMore.fetch")}
        </button>
      )}
      {menu && (
        <Menu
          entries={entriesFor(menu.member)}
          label={shownName(menu.member)}
          position={{ left: menu.left, top: menu.top }}
          onClose={() => setMenu(null)}
        />
      )}
    </div>
  );
}

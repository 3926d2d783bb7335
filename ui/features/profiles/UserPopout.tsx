import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { formatRelativeTime, useI18n } from "../../lib/i18n";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { useProfileStore } from "../../lib/stores/useProfileStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useUserPopoutStore, type UserPopout as OpenPopout } from "../../lib/stores/useUserPopoutStore";
import { PersonAvatar, presenceLook } from "../../lib/ui/PersonAvatar";
import { BlockButton, type SetBlocked } from "./BlockButton";
import { NoteField, type NoteTexts } from "./NoteField";
import { placePopout, POPOUT_DEFAULT_SIZE, type Size } from "./placement";
import { RoleChips } from "./RoleChips";
import { heroBackground, leadingColour, memberRoles } from "./roles";
import { useNoteEditor } from "./useNoteEditor";
import "./profiles.css";

const VISIBLE_ROLES = 4;
const NO_ROLES: never[] = [];

const NOTE_TEXTS: NoteTexts = {
  title: "members.popout.note",
  visibleOnlyToYou: "members.popout.noteVisibleOnlyToYou",
  placeholder: "members.popout.notePlaceholder",
  loading: "members.popout.noteLoading",
  saving: "members.popout.noteSaving",
};

const windowSize = (): Size => ({ width: window.innerWidth, height: window.innerHeight });

export interface UserPopoutProps {
  onSetBlocked: SetBlocked;
}

/** The small card next to a clicked name: roles, presence and the private note. */
export function UserPopout({ onSetBlocked }: UserPopoutProps) {
  const popout = useUserPopoutStore((s) => s.popout);
  const member = useServerStore((s) => (popout ? s.members[popout.serverId]?.find((m) => m.userId === popout.userId) : undefined));
  // The note follows the card's target even while the card cannot be drawn, so a switch saves.
  const { editor, state } = useNoteEditor(popout && member ? popout.userId : null, "members.popout.noteSaveFailed");
  if (!popout || !member) return null;
  return <PopoutCard key={`${popout.serverId}:${popout.userId}`} popout={popout} editor={editor} state={state} onSetBlocked={onSetBlocked} />;
}

interface CardProps {
  popout: OpenPopout;
  editor: ReturnType<typeof useNoteEditor>["editor"];
  state: ReturnType<typeof useNoteEditor>["state"];
  onSetBlocked: SetBlocked;
}

function PopoutCard({ popout, editor, state, onSetBlocked }: CardProps) {
  const { t } = useI18n();
  const ref = useRef<HTMLDivElement>(null);
  const member = useServerStore((s) => s.members[popout.serverId]?.find((m) => m.userId === popout.userId));
  const allRoles = useServerStore((s) => s.roles[popout.serverId] ?? NO_ROLES);
  const ownId = useAuthStore((s) => s.user?.id ?? null);
  const [allShown, setAllShown] = useState(false);
  const [size, setSize] = useState<Size>(POPOUT_DEFAULT_SIZE);
  const [view, setView] = useState<Size>(windowSize);

  // The card follows its real size, which changes when all roles are shown or the note grows.
  useLayoutEffect(() => {
    const card = ref.current;
    if (!card) return;
    const measure = () => {
      const box = card.getBoundingClientRect();
      if (box.width > 0) setSize((old) => (old.width === box.width && old.height === box.height ? old : { width: box.width, height: box.height }));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(card);
    return () => observer.disconnect();
  }, []);

  // Keyboard users land in the card, and go back to what opened it when it closes.
  useEffect(() => {
    const card = ref.current;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    card?.focus({ preventScroll: true });
    return () => {
      const active = document.activeElement;
      if (opener?.isConnected && (active === document.body || active === null || card?.contains(active))) opener.focus({ preventScroll: true });
    };
  }, []);

  useEffect(() => {
    const card = ref.current;
    // Closes only after the note is saved, and only if the card still shows the same target.
    const close = () =>
      void editor.save().then(() => {
        if (useUserPopoutStore.getState().popout === popout) useUserPopoutStore.getState().closePopout();
      });
    const onPress = (event: PointerEvent) => {
      if (event.target instanceof Node && !card?.contains(event.target)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    // Text areas scroll as they fill; only a scroll elsewhere moves the page under the card.
    const onScroll = (event: Event) => {
      if (!(event.target instanceof Node && card?.contains(event.target))) close();
    };
    const onResize = () => {
      setView(windowSize());
      close();
    };
    document.addEventListener("pointerdown", onPress, true);
    document.addEventListener("keydown", onKey);
    document.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", onResize);
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", onResize);
    };
  }, [editor, popout]);

  if (!member) return null;
  const roles = memberRoles(allRoles, member.roleIds);
  const shownRoles = allShown ? roles : roles.slice(0, VISIBLE_ROLES);
  const name = member.nickname?.trim() || member.displayName || member.username;
  const look = presenceLook(member.status);
  const place = placePopout(popout.anchorRect, size, view);
  const isOther = member.userId !== ownId && !member.isBot;

  const openFullProfile = async () => {
    await editor.save();
    const store = useUserPopoutStore.getState();
    if (store.popout === popout) store.closePopout();
    useProfileStore.getState().openProfile({ userId: member.userId, serverId: popout.serverId });
  };

  return (
    <div ref={ref} className="user-popout" role="dialog" aria-label={name} tabIndex={-1} style={{ top: place.top, left: place.left }}>
      <div className="user-popout-banner" style={{ background: heroBackground(leadingColour(roles.slice(0, 1), "#2b3d66")) }} />
      <div className="user-popout-body">
        <button
          type="button"
          className="user-popout-avatar"
          aria-label={t("members.popout.fullProfile")}
          title={t("members.popout.fullProfile")}
          onClick={() => void openFullProfile()}
        >
          <PersonAvatar name={name} avatarUrl={member.avatarUrl} status={member.status} size={72} />
        </button>
        <h2 className="user-popout-name">
          {name}
          {member.isBot && <span className="badge is-bot">{t("common.botBadge")}</span>}
        </h2>
        <p className="user-popout-handle">@{member.username}</p>
        <p className="user-popout-presence">
          <span style={{ color: look.colour }}>{t(look.labelKey)}</span>
          <span className="muted"> · {t("members.popout.inServer", { value: formatRelativeTime(member.joinedAt) })}</span>
        </p>
        {isOther && (
          <div className="user-popout-actions">
            <BlockButton userId={member.userId} displayName={name} onSetBlocked={onSetBlocked} t={t} />
          </div>
        )}
        <section className="user-popout-roles">
          <h3>{t("members.popout.roles")}</h3>
          {roles.length === 0 ? (
            <p className="muted">{t("members.popout.rolesEmpty")}</p>
          ) : (
            <>
              <RoleChips roles={shownRoles} dotFallback="#5c6578" />
              {!allShown && roles.length > VISIBLE_ROLES && (
                <button type="button" className="button is-small is-quiet" aria-label={t("members.popout.moreRoles")} onClick={() => setAllShown(true)}>
                  +{roles.length - VISIBLE_ROLES}
                </button>
              )}
            </>
          )}
        </section>
        <NoteField editor={editor} state={state} texts={NOTE_TEXTS} t={t} />
      </div>
    </div>
  );
}

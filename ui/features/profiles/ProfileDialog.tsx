import { useEffect, useId, useState } from "react";
import { describeApiError } from "../../lib/api/errors";
import { userApi } from "../../lib/api/userApi";
import { compareText, formatDate, formatRelativeTime, useI18n, type Translate } from "../../lib/i18n";
import type { ProfileSummary, ServerMember } from "../../lib/records";
import { usePresenceStore } from "../../lib/stores/usePresenceStore";
import { useProfileStore, type OpenProfile } from "../../lib/stores/useProfileStore";
import { useRealtimeStore } from "../../lib/stores/useRealtimeStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { toast } from "../../lib/stores/useToastStore";
import { Dialog } from "../../lib/ui/Dialog";
import { initialOf, PersonAvatar, presenceLook } from "../../lib/ui/PersonAvatar";
import { BlockButton, type SetBlocked } from "./BlockButton";
import { NoteField, type NoteTexts } from "./NoteField";
import { RoleChips } from "./RoleChips";
import { heroBackground, leadingColour, memberRoles } from "./roles";
import { useNoteEditor } from "./useNoteEditor";
import "./profiles.css";

type Tab = "info" | "servers" | "friends";
const NO_ROLES: never[] = [];

const NOTE_TEXTS: NoteTexts = {
  title: "profile.section.note",
  visibleOnlyToYou: "profile.section.noteVisibleOnlyToYou",
  placeholder: "profile.section.notePlaceholder",
  loading: "profile.section.noteLoading",
  saving: "profile.section.noteSaving",
};

const FRIENDS_SINCE: Intl.DateTimeFormatOptions = { day: "numeric", month: "long", year: "numeric" };

function friendBadge(profile: ProfileSummary, t: Translate): string | null {
  if (profile.isCurrentUser) return null;
  if (!profile.isFriend) return t("profile.badge.notFriend");
  if (!profile.friendsSince) return t("profile.badge.friend");
  const valid = !Number.isNaN(new Date(profile.friendsSince).getTime());
  return t("profile.badge.friendSince", { value: valid ? formatDate(profile.friendsSince, FRIENDS_SINCE) : t("common.unknown") });
}

/** "In this server: …" when the member goes by a nickname that is not just their name. */
function serverNickname(member: ServerMember | undefined, profile: ProfileSummary | null): string | null {
  const nickname = member?.nickname?.trim();
  if (!nickname) return null;
  return profile && compareText(nickname, profile.displayName) === 0 ? null : nickname;
}

/**
 * Opens the direct conversation with a user: the given id when known, else one found among
 * the friends and the direct conversations, else a new one. Gives the id, null after a failure.
 */
export type SendMessage = (userId: string, knownConversationId: string | null) => Promise<string | null>;

export interface ProfileDialogProps {
  onSetBlocked: SetBlocked;
  onSendMessage: SendMessage;
}

/** The full profile of the person in the profile store, drawn while one is open. */
export function ProfileDialog({ onSetBlocked, onSendMessage }: ProfileDialogProps) {
  const open = useProfileStore((s) => s.profile);
  if (!open) return null;
  return <ProfileView key={`${open.userId}:${open.serverId ?? ""}`} open={open} onSetBlocked={onSetBlocked} onSendMessage={onSendMessage} />;
}

function ProfileView({ open, onSetBlocked, onSendMessage }: { open: OpenProfile; onSetBlocked: SetBlocked; onSendMessage: SendMessage }) {
  const { t } = useI18n();
  const headingId = useId();
  const [tab, setTab] = useState<Tab>("info");
  const [profile, setProfile] = useState<ProfileSummary | null>(null);
  const [opening, setOpening] = useState(false);
  const { editor, state: note } = useNoteEditor(open.userId, "profile.toast.noteSaveFailed", false);
  const member = useServerStore((s) => (open.serverId ? s.members[open.serverId]?.find((m) => m.userId === open.userId) : undefined));
  const allRoles = useServerStore((s) => (open.serverId ? (s.roles[open.serverId] ?? NO_ROLES) : NO_ROLES));
  const hub = useRealtimeStore((s) => s.status);
  const preference = usePresenceStore((s) => s.preference);
  const loading = profile === null;

  const close = () =>
    void editor.save().then(() => {
      if (useProfileStore.getState().profile === open) useProfileStore.getState().closeProfile();
    });

  useEffect(() => {
    let current = true;
    const summary = userApi.getProfileSummary(open.userId);
    void Promise.allSettled([summary, editor.open(open.userId)]).then(([result]) => {
      if (!current) return;
      if (result?.status === "fulfilled") {
        setProfile(result.value);
        return;
      }
      toast.error(describeApiError(result?.reason, "profile.toast.loadFailed"));
      if (useProfileStore.getState().profile === open) useProfileStore.getState().closeProfile();
    });
    return () => {
      current = false;
    };
  }, [editor, open]);

  const roles = member ? memberRoles(allRoles, member.roleIds) : [];
  const shownName = member?.nickname?.trim() || member?.displayName || profile?.displayName || "";
  const status = profile?.isCurrentUser ? (hub === "disconnected" || hub === "error" ? "offline" : preference) : profile?.status;
  const look = presenceLook(status);
  const heading = loading ? t("profile.modal.loadingTitle") : shownName || profile.username || t("profile.modal.userFallback");
  const nickname = serverNickname(member, profile);
  const self = profile?.isCurrentUser ?? false;
  const badge = profile ? friendBadge(profile, t) : null;

  const sendMessage = async () => {
    if (!profile || opening || profile.isCurrentUser || profile.isBot) return;
    setOpening(true);
    try {
      const id = await onSendMessage(profile.userId, profile.directConversationId);
      if (id) {
        setProfile((old) => (old ? { ...old, directConversationId: id } : old));
        close();
      }
    } finally {
      setOpening(false);
    }
  };

  return (
    <Dialog labelledBy={headingId} onClose={close} className="profile-dialog">
      <div className="profile-hero" style={{ background: heroBackground(leadingColour(roles, "#5865f2")) }}>
        {profile && !profile.isCurrentUser && !profile.isBot && (
          <button type="button" className="button is-small is-primary" disabled={opening} onClick={() => void sendMessage()}>
            {opening ? t("profile.modal.messageOpening") : t("profile.modal.message")}
          </button>
        )}
        {profile && !profile.isCurrentUser && !profile.isBot && (
          <BlockButton userId={profile.userId} displayName={shownName || profile.username} onSetBlocked={onSetBlocked} t={t} />
        )}
        <button type="button" className="profile-close" aria-label={t("profile.modal.closeAria")} title={t("common.close")} onClick={close}>
          ×
        </button>
      </div>
      <div className="profile-identity">
        <PersonAvatar name={initialOf(shownName, profile?.username)} avatarUrl={profile?.avatarUrl} status={status} size={80} />
        <div>
          <h2 id={headingId}>
            {heading}
            {profile?.isBot && <span className="badge is-bot">{t("common.botBadge")}</span>}
          </h2>
          {profile && <p className="muted">@{profile.username}</p>}
          {nickname && <p className="muted">{t("profile.modal.nicknameInServer", { value: nickname })}</p>}
        </div>
      </div>
      <div className="profile-badges">
        {loading ? (
          <span className="muted">{t("profile.modal.loadingBadges")}</span>
        ) : (
          <>
            <span className="chip" style={{ color: look.colour }}>{t(look.labelKey)}</span>
            {badge && <span className="chip">{badge}</span>}
            {member && <span className="chip">{t("profile.badge.inServer", { value: formatRelativeTime(member.joinedAt) })}</span>}
          </>
        )}
      </div>
      <div className="profile-tabs" role="tablist">
        {(["info", "servers", "friends"] as const).map((name) => (
          <button key={name} type="button" role="tab" aria-selected={tab === name} className="profile-tab" onClick={() => setTab(name)}>
            {name === "info" ? t("profile.tab.info") : name === "servers" ? t(self ? "profile.tab.servers" : "profile.tab.mutualServers") : t(self ? "profile.tab.friends" : "profile.tab.mutualFriends")}
          </button>
        ))}
      </div>
      <div className="profile-tab-body" role="tabpanel">
        {tab === "info" && (
          <>
            {roles.length > 0 && (
              <section>
                <h3>{t("profile.section.serverRoles")}</h3>
                <RoleChips roles={roles} dotFallback="#64748b" />
              </section>
            )}
            <NoteField editor={editor} state={note} texts={NOTE_TEXTS} t={t} />
          </>
        )}
        {tab === "servers" && <MutualServers profile={profile} self={self} t={t} />}
        {tab === "friends" && <MutualFriends profile={profile} self={self} t={t} />}
      </div>
    </Dialog>
  );
}

function MutualServers({ profile, self, t }: { profile: ProfileSummary | null; self: boolean; t: Translate }) {
  if (!profile) return <p className="muted">{t("profile.section.serversLoading")}</p>;
  const servers = Array.isArray(profile.mutualServers) ? profile.mutualServers : [];
  if (servers.length === 0) return <p className="muted">{t(self ? "profile.section.serversEmptySelf" : "profile.section.serversEmptyOther")}</p>;
  return (
    <ul className="profile-list">
      {servers.map((server) => (
        <li key={server.serverId}>
          <span className="server-mark-small" aria-hidden="true">
            {server.iconUrl ? <img src={server.iconUrl} alt="" /> : initialOf(server.name)}
          </span>
          <strong>{server.name}</strong>
          <span className="muted">{t("common.membersCount", { count: server.memberCount })}</span>
        </li>
      ))}
    </ul>
  );
}

function MutualFriends({ profile, self, t }: { profile: ProfileSummary | null; self: boolean; t: Translate }) {
  if (!profile) return <p className="muted">{t("profile.section.friendsLoading")}</p>;
  const friends = Array.isArray(profile.mutualFriends) ? profile.mutualFriends : [];
  if (friends.length === 0) return <p className="muted">{t(self ? "profile.section.friendsEmptySelf" : "profile.section.friendsEmptyOther")}</p>;
  return (
    <ul className="profile-list">
      {friends.map((friend) => (
        <li key={friend.userId}>
          <PersonAvatar name={friend.displayName || friend.username} avatarUrl={friend.avatarUrl} size={28} />
          <strong>{friend.displayName || friend.username}</strong>
          <span className="muted">@{friend.username}</span>
        </li>
      ))}
    </ul>
  );
}

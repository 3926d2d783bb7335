import { useShallow } from "zustand/react/shallow";
import type { Translate } from "../../lib/i18n";
import { useAuthStore } from "../../lib/stores/useAuthStore";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { useServerStore } from "../../lib/stores/useServerStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { initialOf } from "../../lib/ui/PersonAvatar";
import { PersonCard } from "./PersonCard";
import { actionKey, type RequestAction } from "./requestActions";
import { selectedPerson, sharedServers } from "./selectedPerson";

interface Props {
  busy: ReadonlySet<string>;
  act: (action: RequestAction) => void;
  t: Translate;
}

/** The person the centre shows, with the servers both are in and, for a friend, "Remove friend". */
export function SelectedPersonSection({ busy, act, t }: Props) {
  const contact = useWorkspaceStore((s) => s.selectedDirectContact);
  const conversationId = useWorkspaceStore((s) => s.selectedConversationId);
  const conversation = useConversationStore((s) => (conversationId ? s.summaries[conversationId] : undefined));
  const ownId = useAuthStore((s) => s.user?.id ?? null);
  const person = selectedPerson(contact, conversation, ownId);
  const friend = useFriendsStore((s) => (person ? s.friends.find((f) => f.userId === person.userId) : undefined));
  const isFriend = friend !== undefined;
  const shared = useServerStore(useShallow((s) => (person ? sharedServers(s.servers, s.members, person.userId) : [])));
  if (!person) return null;

  const remove: RequestAction = { kind: "remove", userId: person.userId };
  const removing = busy.has(actionKey(remove));
  return (
    <section className="social-section" aria-label={t("social.conversationPanel.selectedKicker")}>
      <p className="kicker">{t("social.conversationPanel.selectedKicker")}</p>
      <div className="social-selected-head">
        <h3>{t("social.conversationPanel.sharedServersTitle")}</h3>
        {isFriend && (
          <button type="button" className="button is-small is-danger" disabled={removing} onClick={() => act(remove)}>
            {removing ? t("social.actions.removingFriend") : t("social.actions.removeFriend")}
          </button>
        )}
      </div>
      <ul className="social-people">
        <PersonCard
          displayName={person.displayName}
          username={person.username}
          avatarUrl={person.avatarUrl}
          status={friend?.status ?? person.status}
          t={t}
        />
      </ul>
      {shared.length === 0 ? (
        <p className="social-hint">
          {isFriend ? t("social.conversationPanel.noSharedServerFriend") : t("social.conversationPanel.noSharedServerUser")}
        </p>
      ) : (
        <ul className="social-servers">
          {shared.map((server) => (
            <li key={server.id} className="social-server">
              <span className="server-mark-small" aria-hidden="true">
                {server.iconUrl ? <img src={server.iconUrl} alt="" /> : initialOf(server.name)}
              </span>
              <span className="social-server-name">{server.name}</span>
              <span className="muted">{t("social.conversationPanel.sharedServerMembers", { count: server.memberCount })}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

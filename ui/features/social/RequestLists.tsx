import { formatDateTime, type Translate } from "../../lib/i18n";
import type { FriendRequest } from "../../lib/records";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { PersonCard } from "./PersonCard";
import type { RequestAction } from "./requestActions";
import { AcceptReject, Withdraw } from "./UserSearch";

const REQUEST_TIME: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", hour: "2-digit", minute: "2-digit" };

interface ListProps {
  busy: ReadonlySet<string>;
  act: (action: RequestAction) => void;
  t: Translate;
}

function RequestCard({ request, t, children }: { request: FriendRequest; t: Translate; children: React.ReactNode }) {
  const user = request.user;
  return (
    <PersonCard
      displayName={user.displayName}
      username={user.username}
      avatarUrl={user.avatarUrl}
      status={user.status}
      detail={formatDateTime(request.createdAt, REQUEST_TIME)}
      t={t}
    >
      {children}
    </PersonCard>
  );
}

export function IncomingRequests({ busy, act, t }: ListProps) {
  const requests = useFriendsStore((s) => s.incomingRequests);
  if (requests.length === 0) return null;
  return (
    <section className="social-section" aria-label={t("social.conversationPanel.incomingKicker")}>
      <p className="kicker">{t("social.conversationPanel.incomingKicker")}</p>
      <h3>{t("social.conversationPanel.incomingCount", { count: requests.length })}</h3>
      <ul className="social-people">
        {requests.map((request) => (
          <RequestCard key={request.friendshipId} request={request} t={t}>
            <AcceptReject
              accept={{ kind: "accept", friendshipId: request.friendshipId, userId: request.user.userId }}
              reject={{ kind: "reject", friendshipId: request.friendshipId }}
              busy={busy}
              act={act}
              t={t}
            />
          </RequestCard>
        ))}
      </ul>
    </section>
  );
}

export function OutgoingRequests({ busy, act, t }: ListProps) {
  const requests = useFriendsStore((s) => s.outgoingRequests);
  if (requests.length === 0) return null;
  return (
    <section className="social-section" aria-label={t("social.conversationPanel.outgoingKicker")}>
      <p className="kicker">{t("social.conversationPanel.outgoingKicker")}</p>
      <h3>{t("social.conversationPanel.outgoingCount", { count: requests.length })}</h3>
      <ul className="social-people">
        {requests.map((request) => (
          <RequestCard key={request.friendshipId} request={request} t={t}>
            <span className="chip">{t("social.state.pending")}</span>
            <Withdraw action={{ kind: "cancel", friendshipId: request.friendshipId }} busy={busy} act={act} t={t} />
          </RequestCard>
        ))}
      </ul>
    </section>
  );
}

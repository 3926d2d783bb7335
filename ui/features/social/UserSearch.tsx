import type { Translate } from "../../lib/i18n";
import type { DirectContact, UserSearchResult } from "../../lib/records";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { PersonCard } from "./PersonCard";
import { actionKey, type RequestAction } from "./requestActions";
import { changeSearchText, searchableText } from "./search";

/** Opens the direct conversation with a person (a draft when there is none yet). */
export type OpenDirect = (contact: DirectContact) => void;

interface ResultActionsProps {
  result: UserSearchResult;
  busy: ReadonlySet<string>;
  act: (action: RequestAction) => void;
  onOpenDirect: OpenDirect;
  t: Translate;
}

function ResultActions({ result, busy, act, onOpenDirect, t }: ResultActionsProps) {
  const friend = useFriendsStore((s) => s.friends.find((f) => f.userId === result.userId));
  switch (result.relationshipState) {
    case "friends":
      return (
        <button
          type="button"
          className="button is-small"
          onClick={() =>
            onOpenDirect({
              userId: result.userId,
              username: result.username,
              displayName: result.displayName,
              avatarUrl: result.avatarUrl,
              directConversationId: friend?.directConversationId ?? null,
            })
          }
        >
          {friend?.directConversationId ? t("social.actions.open") : t("social.actions.startMessage")}
        </button>
      );
    case "blocked":
      return <span className="chip">{t("social.state.blocked")}</span>;
    case "none":
    case "rejected": {
      const action: RequestAction = { kind: "send", userId: result.userId };
      const running = busy.has(actionKey(action));
      return (
        <button type="button" className="button is-small is-primary" disabled={running} onClick={() => act(action)}>
          {running ? t("social.actions.sendingRequest") : t("social.actions.sendRequest")}
        </button>
      );
    }
    case "incoming": {
      if (!result.friendshipId) return null;
      const accept: RequestAction = { kind: "accept", friendshipId: result.friendshipId, userId: result.userId };
      const reject: RequestAction = { kind: "reject", friendshipId: result.friendshipId };
      return <AcceptReject accept={accept} reject={reject} busy={busy} act={act} t={t} />;
    }
    case "outgoing": {
      if (!result.friendshipId) return null;
      return <Withdraw action={{ kind: "cancel", friendshipId: result.friendshipId }} busy={busy} act={act} t={t} />;
    }
    default:
      return null;
  }
}

export function AcceptReject(props: {
  accept: RequestAction;
  reject: RequestAction;
  busy: ReadonlySet<string>;
  act: (action: RequestAction) => void;
  t: Translate;
}) {
  const { accept, reject, busy, act, t } = props;
  const accepting = busy.has(actionKey(accept));
  const rejecting = busy.has(actionKey(reject));
  return (
    <>
      <button type="button" className="button is-small is-primary" disabled={accepting} onClick={() => act(accept)}>
        {accepting ? t("social.actions.accepting") : t("social.actions.accept")}
      </button>
      <button type="button" className="button is-small" disabled={rejecting} onClick={() => act(reject)}>
        {rejecting ? t("social.actions.rejecting") : t("social.actions.reject")}
      </button>
    </>
  );
}

export function Withdraw({ action, busy, act, t }: { action: RequestAction; busy: ReadonlySet<string>; act: (a: RequestAction) => void; t: Translate }) {
  const running = busy.has(actionKey(action));
  return (
    <button type="button" className="button is-small" disabled={running} onClick={() => act(action)}>
      {running ? t("social.actions.cancelling") : t("social.actions.cancel")}
    </button>
  );
}

/** The find-user search: the field, the state line and one card per result. */
interface UserSearchProps {
  busy: ReadonlySet<string>;
  act: (a: RequestAction) => void;
  onOpenDirect: OpenDirect;
  t: Translate;
}

export function UserSearch({ busy, act, onOpenDirect, t }: UserSearchProps) {
  const query = useFriendsStore((s) => s.searchQuery);
  const results = useFriendsStore((s) => s.searchResults);
  const loading = useFriendsStore((s) => s.searchLoading);
  // A friend's presence moves live; the search answer only knows it as it was.
  const friends = useFriendsStore((s) => s.friends);
  const searchable = searchableText(query) !== null;

  let state: string | null = null;
  if (!searchable) state = t("social.search.minChars");
  else if (loading) state = t("social.search.loading");
  else if (results.length === 0) state = t("social.search.noResults");

  return (
    <div className="social-search">
      <input
        type="search"
        className="social-search-field"
        value={query}
        placeholder={t("social.search.placeholder")}
        aria-label={t("social.search.aria")}
        maxLength={100}
        onChange={(event) => changeSearchText(event.target.value)}
      />
      {state && (
        <p className="social-hint" role="status">
          {state}
        </p>
      )}
      {searchable && results.length > 0 && (
        <ul className="social-people">
          {results.map((result) => (
            <PersonCard
              key={result.userId}
              displayName={result.displayName}
              username={result.username}
              avatarUrl={result.avatarUrl}
              status={friends.find((f) => f.userId === result.userId)?.status ?? result.status}
              t={t}
            >
              <ResultActions result={result} busy={busy} act={act} onOpenDirect={onOpenDirect} t={t} />
            </PersonCard>
          ))}
        </ul>
      )}
    </div>
  );
}

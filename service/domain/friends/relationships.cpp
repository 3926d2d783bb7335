/*
 * Answers friendship and block questions between two users from the `friendships` and
 * `user_blocks` tables, using a session the caller passes in. Lookups by pair go through
 * `pair_key`, which gives both orders of a pair the same key, so asking about (a, b) or (b, a)
 * reads the same row. `relationship_between` and `require_not_blocked` build on the lower lookups
 * and check blocks before any friendship row. None of these functions opens its own transaction,
 * so each runs in whatever state the caller's session is in.
 */
#include "domain/friends/relationships.hpp"

#include "http/api_error.hpp"

namespace quorvel::domain {

namespace {

// The column order here fixes the indexes `read_friendship` reads, and the trailing space lets a
// WHERE clause be appended directly.
constexpr const char* kFriendshipColumns =
    "SELECT id, requester_id, addressee_id, status, created_at, responded_at FROM friendships ";

FriendshipRow read_friendship(store::Statement& st) {
  // Only responded_at may be NULL; the other five columns are read as text.
  return {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.optional_text(5)};
}

}  // namespace

// Orders the two ids so either argument order gives the same key: pair_key("u2", "u1") and
// pair_key("u1", "u2") both give "u1:u2".
std::string pair_key(const std::string& a, const std::string& b) { return a < b ? a + ":" + b : b + ":" + a; }

std::optional<FriendshipRow> find_friendship(store::Session& session, const std::string& friendship_id) {
  auto st = session.statement(std::string(kFriendshipColumns) + "WHERE id = ?1");
  st.bind(1, friendship_id);
  if (!st.step()) return std::nullopt;
  return read_friendship(st);
}

std::optional<FriendshipRow> find_friendship_between(store::Session& session, const std::string& a, const std::string& b) {
  auto st = session.statement(std::string(kFriendshipColumns) + "WHERE pair_key = ?1");
  st.bind(1, pair_key(a, b));
  if (!st.step()) return std::nullopt;
  return read_friendship(st);
}

bool are_friends(store::Session& session, const std::string& a, const std::string& b) {
  auto row = find_friendship_between(session, a, b);
  // A pending or rejected row counts as not friends, and so does no row at all.
  return row && row->status == "accepted";
}

std::vector<std::string> friend_ids(store::Session& session, const std::string& user_id) {
  // The user can stand on either side of an accepted row, so both directions are queried, and
  // UNION also drops duplicate ids.
  auto st = session.statement(
      "SELECT addressee_id FROM friendships WHERE requester_id = ?1 AND status = 'accepted' "
      "UNION SELECT requester_id FROM friendships WHERE addressee_id = ?1 AND status = 'accepted'");
  st.bind(1, user_id);
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  return ids;
}

bool has_blocked(store::Session& session, const std::string& blocker_id, const std::string& blocked_id) {
  auto st = session.statement("SELECT 1 FROM user_blocks WHERE blocker_id = ?1 AND blocked_id = ?2");
  st.bind(1, blocker_id).bind(2, blocked_id);
  // Any matching row is enough, and the selected 1 is never read.
  return st.step();
}

bool blocked_either_way(store::Session& session, const std::string& a, const std::string& b) {
  // Two directed lookups, so a block by either side counts.
  return has_blocked(session, a, b) || has_blocked(session, b, a);
}

RelationshipState relationship_between(store::Session& session, const std::string& viewer, const std::string& other) {
  // A block outranks any friendship row, so the state is "blocked" even when a request or
  // friendship exists.
  if (blocked_either_way(session, viewer, other)) return {"blocked", std::nullopt};
  auto row = find_friendship_between(session, viewer, other);
  if (!row) return {"none", std::nullopt};
  if (row->status == "accepted") return {"friends", std::nullopt};
  // Only pending rows report their id, and the direction comes from who sent the request.
  if (row->status == "pending") return {row->requester_id == viewer ? "outgoing" : "incoming", row->id};
  // Any other status ends here: the requester sees "rejected" and the addressee sees "none".
  return {row->requester_id == viewer ? "rejected" : "none", std::nullopt};
}

void require_not_blocked(store::Session& session, const std::string& sender, const std::string& recipient,
                         BlockedPath path) {
  // With no block in either direction the function returns and the caller goes on; otherwise each
  // path throws its own 403 code.
  if (!blocked_either_way(session, sender, recipient)) return;
  switch (path) {
    case BlockedPath::friend_request:
      throw http::ApiError(403, "friends.request_blocked", "A friend request cannot be sent to this user.");
    case BlockedPath::direct_message:
      throw http::ApiError(403, "messages.direct_message_blocked", "This user is not accepting messages from you.");
    case BlockedPath::conversation_call:
      throw http::ApiError(403, "voice.conversation_call_blocked", "A call cannot be started for this conversation.");
    case BlockedPath::invite_message:
      throw http::ApiError(403, "invites.direct_message_blocked", "An invite message cannot be sent to this user.");
  }
}

}  // namespace quorvel::domain

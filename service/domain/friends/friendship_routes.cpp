/*
 * Friend requests, friendships and blocks under `/friends`, plus user search and the combined
 * overview. Each changing handler opens a session and transaction, checks the caller's side of the
 * relationship, writes rows, and collects hub events and notifications into an `Announcements`.
 * The transaction is committed inside an inner scope and `out.send` runs only after it, so nothing
 * is announced for a change that was rolled back by a thrown `ApiError`. `end_friendship` and
 * `withdraw_request_notification` are shared by the block, removal and request paths so their
 * clean-up matches. `add_friend_routes` also installs the hub's friend audience lookup.
 */
#include <algorithm>
#include <nlohmann/json.hpp>

#include "contract/hub_names.hpp"
#include "domain/conversations/conversations.hpp"
#include "domain/common/crypto.hpp"
#include "domain/common/validation.hpp"
#include "domain/friends/friends.hpp"
#include "domain/friends/relationships.hpp"
#include "domain/friends/search_folding.hpp"
#include "domain/friends/social_records.hpp"
#include "domain/notifications/notifications.hpp"
#include "domain/servers/server_domain.hpp"

namespace quorvel::domain {

namespace {

using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// Search text bounds, measured by `text_length` after trimming; the error message spells out the
// same 2 and 100.
constexpr std::size_t kMinSearchLength = 2;
constexpr std::size_t kMaxSearchLength = 100;
// Applied after ranking, so the best 25 matches are kept, not the first 25 rows read.
constexpr std::size_t kMaxSearchResults = 25;

// The user named by `targetUserId`: an existing person other than the caller.
UserRow load_target(store::Session& session, const RequestContext& ctx) {
  // Checks run in this order: missing or blank id 400, unknown user 404, oneself 400, bot 400.
  auto id = ctx.optional_string("targetUserId");
  if (!id || trim(*id).empty()) throw ApiError(400, "friends.target_invalid", "Name the user in 'targetUserId'.");
  auto target = find_user_row(session, *id);
  if (!target) throw ApiError(404, "friends.user_not_found", "The user could not be found.");
  if (target->id == ctx.user_id()) throw ApiError(400, "friends.target_invalid", "You cannot do this with yourself.");
  if (target->is_bot) throw ApiError(400, "friends.target_invalid", "Bot accounts cannot be friends or blocked.");
  return *target;
}

// A pending request the caller takes part in; anyone else is told it does not exist.
FriendshipRow load_pending_request(store::Session& session, const RequestContext& ctx) {
  auto row = find_friendship(session, ctx.param("friendshipId"));
  // A request between two other people answers the same 404 as a missing one, so its existence is
  // not revealed.
  if (!row || (row->requester_id != ctx.user_id() && row->addressee_id != ctx.user_id())) {
    throw ApiError(404, "friends.request_not_found", "The friend request could not be found.");
  }
  if (row->status != "pending") {
    // The current status is sent as a detail, so the client can tell accepted from rejected.
    throw ApiError(409, "friends.request_not_pending", "The friend request has already been answered.",
                   {{"status", row->status}});
  }
  return *row;
}

[[noreturn]] void wrong_side(const char* action) {
  // `action` completes the sentence, as in "Only the addressee can accept a friend request."
  throw ApiError(403, "friends.request_action_forbidden", std::string("Only the ") + action + ".");
}

// Withdraws the addressee's notification about a request that no longer waits for them.
void withdraw_request_notification(store::Session& session, const FriendshipRow& row, Announcements& out) {
  auto st = session.statement("DELETE FROM notifications WHERE friendship_id = ?1 AND type = ?2");
  st.bind(1, row.id).bind(2, kFriendRequestReceived);
  // Counts are pushed only when a notification was actually removed; a request whose notification
  // is already gone sends nothing.
  if (st.run() > 0) {
    out.to(row.addressee_id, contract::hub_event::NotificationCountsUpdated, notification_counts(session, row.addressee_id));
  }
}

json friends_overview(Services& s, const std::string& me) {
  auto session = s.db.session();
  json overview{{"friends", json::array()},
                {"incomingRequests", json::array()},
                {"outgoingRequests", json::array()},
                {"blockedUsers", json::array()},
                {"blockedByUsers", json::array()}};
  {
    auto st = session.statement(
        "SELECT f.id, f.requester_id, f.addressee_id, f.status, f.created_at, f.responded_at FROM friendships f "
        "WHERE f.requester_id = ?1 OR f.addressee_id = ?1 ORDER BY f.created_at DESC, f.id");
    st.bind(1, me);
    std::vector<FriendshipRow> rows;
    while (st.step()) rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.optional_text(5)});
    for (const auto& row : rows) {
      auto other = find_user_row(session, row.other_than(me));
      // A friendship whose other user no longer exists is left out of every list.
      if (!other) continue;
      // Rejected rows match neither branch and are not listed.
      if (row.status == "accepted") {
        overview["friends"].push_back(friend_json(*other, row, s.presence, direct_conversation_between(session, other->id, me)));
      } else if (row.status == "pending") {
        // Pending requests keep the query's newest-first order; only friends are resorted below.
        overview[row.requester_id == me ? "outgoingRequests" : "incomingRequests"].push_back(
            friend_request_json(*other, row, s.presence));
      }
    }
  }
  auto& friends = overview["friends"];
  // Friends are listed by user name, whatever order their friendships were made in.
  std::sort(friends.begin(), friends.end(), [](const json& a, const json& b) { return a["username"] < b["username"]; });
  // Fills one block list from a query bound to the caller, oldest block first; blocked users that
  // no longer exist are skipped.
  auto blocks = [&](const char* sql, const char* list) {
    auto st = session.statement(sql);
    st.bind(1, me);
    std::vector<std::pair<std::string, std::string>> found;
    while (st.step()) found.emplace_back(st.text(0), st.text(1));
    for (const auto& [id, at] : found) {
      if (auto other = find_user_row(session, id)) overview[list].push_back(blocked_user_json(*other, at));
    }
  };
  blocks("SELECT blocked_id, created_at FROM user_blocks WHERE blocker_id = ?1 ORDER BY created_at, blocked_id",
         "blockedUsers");
  blocks("SELECT blocker_id, created_at FROM user_blocks WHERE blocked_id = ?1 ORDER BY created_at, blocker_id",
         "blockedByUsers");
  return overview;
}

// Exact matches of the user name or display name first, then names that start with the text,
// then names that contain it; alphabetical by user name within each.
json search_users(Services& s, const RequestContext& ctx) {
  auto text = trim(ctx.query("q"));
  if (!valid_utf8(text) || text_length(text) < kMinSearchLength || text_length(text) > kMaxSearchLength) {
    throw ApiError(400, "friends.search_query_invalid", "The search text must be 2 to 100 characters long.",
                   {{"minLength", kMinSearchLength}, {"maxLength", kMaxSearchLength}});
  }
  // Both the search text and each name pass through `fold_for_search`, so matching works on folded
  // forms only.
  auto wanted = fold_for_search(text);
  struct Hit {
    int rank;
    UserRow user;
  };
  std::vector<Hit> hits;
  auto session = s.db.session();
  {
    // Bots and the caller are never candidates; every other user row is read and ranked here.
    auto st = session.statement(std::string(kUserRowSelect) + "WHERE is_bot = 0 AND id <> ?1");
    st.bind(1, ctx.user_id());
    while (st.step()) {
      auto user = read_user_row(st);
      // Rank 3 means no match. Example: folded text "ann" against folded user name "joanna" is
      // found at offset 2, giving 2; a display name folding to "ann" gives 0, and the lower of the
      // two is kept.
      int rank = 3;
      for (const auto& name : {fold_for_search(user.username), fold_for_search(user.display_name)}) {
        auto at = name.find(wanted);
        if (at == std::string::npos) continue;
        rank = std::min(rank, name.size() == wanted.size() ? 0 : at == 0 ? 1 : 2);
      }
      if (rank < 3) hits.push_back({rank, std::move(user)});
    }
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.user.username < b.user.username;
  });
  if (hits.size() > kMaxSearchResults) hits.resize(kMaxSearchResults);
  auto results = json::array();
  for (const auto& hit : hits) {
    // The relationship is looked up only for the kept hits, at most 25 per search.
    auto relation = relationship_between(session, ctx.user_id(), hit.user.id);
    auto entry = user_summary_json(hit.user, s.presence);
    entry["relationshipState"] = relation.state;
    entry["friendshipId"] = relation.friendship_id ? json(*relation.friendship_id) : json(nullptr);
    results.push_back(std::move(entry));
  }
  return results;
}

// Expects a pending row; the requester receives the accepted notification, with the addressee as
// its actor.
void make_friends(store::Session& session, Services& s, const FriendshipRow& row, const std::string& now,
                  Announcements& out) {
  session.statement("UPDATE friendships SET status = 'accepted', responded_at = ?2 WHERE id = ?1").bind(1, row.id).bind(2, now).run();
  // Removes the addressee's "request received" notification now that it is answered.
  withdraw_request_notification(session, row, out);
  NotificationDraft accepted;
  accepted.user_id = row.requester_id;
  accepted.type = kFriendRequestAccepted;
  accepted.actor_id = row.addressee_id;
  accepted.friendship_id = row.id;
  out.notifications.push_back(store_notification(session, accepted, now));
  json update = {{"friendshipId", row.id}, {"status", "accepted"}};
  // Strangers may have talked before: their direct conversation now belongs to a friendship.
  if (auto line = direct_conversation_between(session, row.requester_id, row.addressee_id)) update["directConversationId"] = *line;
  out.pair(row.requester_id, row.addressee_id, contract::hub_event::FriendshipUpdated, update);
  // Friends see each other's presence from now on; until the next change, tell each what the
  // other is shown now.
  for (const auto& [who, viewer] : {std::pair{row.requester_id, row.addressee_id}, std::pair{row.addressee_id, row.requester_id}}) {
    if (auto user = find_user_row(session, who)) {
      out.to(viewer, contract::hub_event::FriendPresenceChanged,
             {{"userId", who}, {"status", s.presence.shown_status(who, user->status)}});
    }
  }
}

Reply send_request(Services& s, RequestContext& ctx) {
  const auto& me = ctx.user_id();
  Announcements out;
  json answer;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto target = load_target(session, ctx);
    // Runs before any friendship state is read, so a block stops every branch below.
    require_not_blocked(session, me, target.id, BlockedPath::friend_request);
    auto now = now_text(s);
    auto existing = find_friendship_between(session, me, target.id);
    if (existing && existing->status == "accepted") {
      throw ApiError(409, "friends.already_friends", "You are already friends with this user.");
    }
    if (existing && existing->status == "pending" && existing->requester_id == me) {
      throw ApiError(409, "friends.request_already_sent", "A friend request to this user is already waiting.",
                     {{"friendshipId", existing->id}});
    }
    // A pending request from the target: sending one back accepts theirs instead of creating a
    // second row.
    if (existing && existing->status == "pending") {
      // They asked first: asking back is agreeing.
      make_friends(session, s, *existing, now, out);
      existing->status = "accepted";
      existing->responded_at = now;
      answer = friend_request_json(target, *existing, s.presence);
    } else {
      // No request yet, or an answered one: a new request with a new id, so answers to the old
      // one cannot touch it.
      FriendshipRow row{new_uuid(), me, target.id, "pending", now, std::nullopt};
      // One row per pair through `pair_key`: a rejected request is overwritten in place with the
      // new id, requester, creation time and a cleared answer time.
      session
          .statement(
              "INSERT INTO friendships (id, pair_key, requester_id, addressee_id, status, created_at) "
              "VALUES (?1, ?2, ?3, ?4, 'pending', ?5) ON CONFLICT(pair_key) DO UPDATE SET id = excluded.id, "
              "requester_id = excluded.requester_id, addressee_id = excluded.addressee_id, status = 'pending', "
              "created_at = excluded.created_at, responded_at = NULL")
          .bind(1, row.id)
          .bind(2, pair_key(me, target.id))
          .bind(3, me)
          .bind(4, target.id)
          .bind(5, now)
          .run();
      NotificationDraft received;
      received.user_id = target.id;
      received.type = kFriendRequestReceived;
      received.actor_id = me;
      received.friendship_id = row.id;
      out.notifications.push_back(store_notification(session, received, now));
      out.pair(me, target.id, contract::hub_event::FriendshipUpdated, {{"friendshipId", row.id}, {"status", "pending"}});
      answer = friend_request_json(target, row, s.presence);
    }
    // Accepted only on the asking-back path, where `existing` was just set to accepted; every
    // other path reaches here with a new pending request.
    answer["status"] = existing && existing->status == "accepted" ? "accepted" : "pending";
    tx.commit();
  }
  out.send(s);
  return answer;
}

Reply accept_request(Services& s, RequestContext& ctx) {
  Announcements out;
  json answer;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto row = load_pending_request(session, ctx);
    // Only the addressee may accept; the requester gets 403 rather than 404, since they do take
    // part in the request.
    if (row.addressee_id != ctx.user_id()) wrong_side("addressee can accept a friend request");
    // The block check used for sending is repeated at acceptance, with the same path.
    require_not_blocked(session, row.addressee_id, row.requester_id, BlockedPath::friend_request);
    auto now = now_text(s);
    make_friends(session, s, row, now, out);
    row.status = "accepted";
    row.responded_at = now;
    auto other = find_user_row(session, row.requester_id);
    // If the requester's user row is gone the reply is an empty object, while the friendship is
    // still accepted and committed.
    answer = other ? friend_json(*other, row, s.presence, direct_conversation_between(session, other->id, ctx.user_id())) : json::object();
    tx.commit();
  }
  out.send(s);
  return answer;
}

Reply reject_request(Services& s, RequestContext& ctx) {
  Announcements out;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto row = load_pending_request(session, ctx);
    if (row.addressee_id != ctx.user_id()) wrong_side("addressee can reject a friend request");
    // The row is kept with status "rejected", so the next request between the pair reuses it
    // through `pair_key` in `send_request`.
    session.statement("UPDATE friendships SET status = 'rejected', responded_at = ?2 WHERE id = ?1")
        .bind(1, row.id)
        .bind(2, now_text(s))
        .run();
    withdraw_request_notification(session, row, out);
    out.pair(row.requester_id, row.addressee_id, contract::hub_event::FriendshipUpdated,
             {{"friendshipId", row.id}, {"status", "rejected"}});
    tx.commit();
  }
  out.send(s);
  return Reply::no_content();
}

Reply withdraw_request(Services& s, RequestContext& ctx) {
  Announcements out;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto row = load_pending_request(session, ctx);
    if (row.requester_id != ctx.user_id()) wrong_side("sender can withdraw a friend request");
    // Withdrawing deletes the row outright, unlike rejection, which keeps it.
    session.statement("DELETE FROM friendships WHERE id = ?1").bind(1, row.id).run();
    withdraw_request_notification(session, row, out);
    out.pair(row.requester_id, row.addressee_id, contract::hub_event::FriendshipUpdated,
             {{"friendshipId", row.id}, {"status", "withdrawn"}});
    tx.commit();
  }
  out.send(s);
  return Reply::no_content();
}

// Ends whatever stands between the two (a friendship or a request either way), as a block does.
void end_friendship(store::Session& session, const std::string& a, const std::string& b, Announcements& out) {
  auto row = find_friendship_between(session, a, b);
  if (!row) return;
  session.statement("DELETE FROM friendships WHERE id = ?1").bind(1, row->id).run();
  // An accepted friendship is announced as removed with an empty payload; a pending or rejected
  // row is announced as withdrawn.
  if (row->status == "accepted") {
    out.pair(a, b, contract::hub_event::FriendshipRemoved, json::object());
  } else {
    // Only a pending request still has a received notification to withdraw.
    if (row->status == "pending") withdraw_request_notification(session, *row, out);
    out.pair(a, b, contract::hub_event::FriendshipUpdated, {{"friendshipId", row->id}, {"status", "withdrawn"}});
  }
}

Reply remove_friend(Services& s, RequestContext& ctx) {
  Announcements out;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    const auto& other = ctx.param("userId");
    // 404 unless the two are friends, so pending requests cannot be ended through this route.
    if (!are_friends(session, ctx.user_id(), other)) {
      throw ApiError(404, "friends.friend_not_found", "This user is not among your friends.");
    }
    end_friendship(session, ctx.user_id(), other, out);
    tx.commit();
  }
  out.send(s);
  return Reply::no_content();
}

json block_state(store::Session& session, const std::string& viewer, const std::string& other) {
  // The view from `viewer`'s side: whether they blocked `other`, and whether `other` blocked them.
  return {{"blockedByMe", has_blocked(session, viewer, other)}, {"blockedMe", has_blocked(session, other, viewer)}};
}

// Each user gets their own view. Example: A blocks B, while B already blocked A; A receives
// blockedByMe true and blockedMe true, B receives the same pair from B's side.
void announce_block_change(store::Session& session, const std::string& a, const std::string& b, Announcements& out) {
  auto for_a = block_state(session, a, b);
  for_a["userId"] = b;
  out.to(a, contract::hub_event::UserBlockUpdated, for_a);
  auto for_b = block_state(session, b, a);
  for_b["userId"] = a;
  out.to(b, contract::hub_event::UserBlockUpdated, for_b);
}

Reply block_user(Services& s, RequestContext& ctx) {
  const auto& me = ctx.user_id();
  Announcements out;
  json answer;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto target = load_target(session, ctx);
    auto now = now_text(s);
    // A repeated block changes nothing: no row is inserted, no friendship is ended and no events
    // are sent.
    auto inserted = session.statement("INSERT INTO user_blocks (blocker_id, blocked_id, created_at) VALUES (?1, ?2, ?3) "
                                      "ON CONFLICT DO NOTHING")
                        .bind(1, me)
                        .bind(2, target.id)
                        .bind(3, now)
                        .run();
    if (inserted > 0) {
      end_friendship(session, me, target.id, out);
      announce_block_change(session, me, target.id, out);
    }
    // The stored time is read back, so a repeated block answers with the time of the first one.
    auto st = session.statement("SELECT created_at FROM user_blocks WHERE blocker_id = ?1 AND blocked_id = ?2");
    st.bind(1, me).bind(2, target.id);
    st.step();
    answer = blocked_user_json(target, st.text(0));
    tx.commit();
  }
  out.send(s);
  return answer;
}

Reply unblock_user(Services& s, RequestContext& ctx) {
  Announcements out;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    const auto& other = ctx.param("userId");
    // Only the caller's own block is removed; a block the other user placed stays, and the
    // announced state still shows it.
    auto removed = session.statement("DELETE FROM user_blocks WHERE blocker_id = ?1 AND blocked_id = ?2")
                       .bind(1, ctx.user_id())
                       .bind(2, other)
                       .run();
    // Covers both an unknown user id and a user the caller never blocked.
    if (removed == 0) throw ApiError(404, "friends.block_not_found", "You have not blocked this user.");
    announce_block_change(session, ctx.user_id(), other, out);
    tx.commit();
  }
  out.send(s);
  return Reply::no_content();
}

}  // namespace

void add_friendship_routes(http::Router& router, Services& s) {
  router.add("GET", "/friends", [&s](RequestContext& ctx) { return Reply(friends_overview(s, ctx.user_id())); });
  router.add("GET", "/friends/search", [&s](RequestContext& ctx) { return Reply(search_users(s, ctx)); });
  router.add("POST", "/friends/requests", [&s](RequestContext& ctx) { return send_request(s, ctx); });
  router.add("POST", "/friends/requests/{friendshipId}/accept", [&s](RequestContext& ctx) { return accept_request(s, ctx); });
  router.add("POST", "/friends/requests/{friendshipId}/reject", [&s](RequestContext& ctx) { return reject_request(s, ctx); });
  router.add("DELETE", "/friends/requests/{friendshipId}", [&s](RequestContext& ctx) { return withdraw_request(s, ctx); });
  router.add("DELETE", "/friends/{userId}", [&s](RequestContext& ctx) { return remove_friend(s, ctx); });
  router.add("POST", "/friends/blocks", [&s](RequestContext& ctx) { return block_user(s, ctx); });
  router.add("DELETE", "/friends/blocks/{userId}", [&s](RequestContext& ctx) { return unblock_user(s, ctx); });
}

void add_friend_routes(http::Router& router, Services& services) {
  // The hub's friend audience lookup opens its own session per call and captures `services` by
  // reference, so `services` must outlive the hub's use of it.
  services.groups.friends_of = [&services](const std::string& user_id) {
    auto session = services.db.session();
    return friend_ids(session, user_id);
  };
  add_friendship_routes(router, services);
  add_profile_routes(router, services);
}

}  // namespace quorvel::domain

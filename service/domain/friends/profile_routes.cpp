/*
 * User profiles and private notes under `/users/{userId}`. `profile_summary` combines the public
 * user record with the caller's view of that user: friendship, direct conversation, shared servers
 * and shared friends, each falling back to the caller's own data when the profile is the caller's.
 * The note routes read and write one row keyed by author and target, with an empty note stored as
 * no row at all.
 */
#include <nlohmann/json.hpp>
#include <set>

#include "domain/common/json_values.hpp"
#include "domain/conversations/conversations.hpp"
#include "domain/common/validation.hpp"
#include "domain/friends/friends.hpp"
#include "domain/friends/relationships.hpp"
#include "domain/friends/social_records.hpp"
#include "domain/servers/server_domain.hpp"
#include "domain/servers/servers.hpp"

namespace quorvel::domain {

namespace {

using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// A note's limit, in `text_length` units, checked after trimming; the error message states the
// same 512.
constexpr std::size_t kMaxNoteLength = 512;

// Any existing user is accepted, the caller and bots included; only an unknown id gives 404.
UserRow load_user(store::Session& session, const RequestContext& ctx) {
  auto user = find_user_row(session, ctx.param("userId"));
  if (!user) throw ApiError(404, "users.user_not_found", "The user could not be found.");
  return *user;
}


// Servers both users are members of; for oneself, one's own servers.
json mutual_servers(store::Session& session, const std::string& me, const std::string& other) {
  // Two joins of server_members; when both ids are the caller's, both match the same member row,
  // which yields all of the caller's servers.
  auto st = session.statement(
      "SELECT s.id, s.name, s.icon_url FROM servers s "
      "JOIN server_members a ON a.server_id = s.id AND a.user_id = ?1 "
      "JOIN server_members b ON b.server_id = s.id AND b.user_id = ?2 ORDER BY s.name, s.id");
  st.bind(1, me).bind(2, other);
  std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> rows;
  while (st.step()) rows.emplace_back(st.text(0), st.text(1), st.optional_text(2));
  auto list = json::array();
  for (const auto& [id, name, icon] : rows) {
    // `member_count` runs a separate lookup for each listed server.
    list.push_back({{"serverId", id}, {"name", name}, {"iconUrl", text_or_null(icon)}, {"memberCount", member_count(session, id)}});
  }
  return list;
}

// Friends of both users; for oneself, one's own friends.
json mutual_friends(store::Session& session, const std::string& me, const std::string& other) {
  auto mine = friend_ids(session, me);
  std::set<std::string> theirs;
  // For oneself `theirs` stays empty and the filter below is skipped, so every one of one's own
  // friends is kept.
  if (me != other) {
    auto list = friend_ids(session, other);
    theirs.insert(list.begin(), list.end());
  }
  std::vector<UserRow> shared;
  for (const auto& id : mine) {
    if (me != other && !theirs.contains(id)) continue;
    // Friends whose user row no longer exists are dropped before sorting.
    if (auto user = find_user_row(session, id)) shared.push_back(*user);
  }
  std::sort(shared.begin(), shared.end(), [](const UserRow& a, const UserRow& b) { return a.username < b.username; });
  auto list = json::array();
  for (const auto& user : shared) {
    list.push_back({{"userId", user.id},
                    {"username", user.username},
                    {"displayName", user.display_name},
                    {"avatarUrl", text_or_null(user.avatar_url)}});
  }
  return list;
}

json profile_summary(Services& s, const RequestContext& ctx) {
  auto session = s.db.session();
  auto user = load_user(session, ctx);
  const auto& me = ctx.user_id();
  bool self = user.id == me;
  // No friendship lookup for oneself, so `isFriend` is false and `friendsSince` null.
  auto friendship = self ? std::nullopt : find_friendship_between(session, me, user.id);
  bool is_friend = friendship && friendship->status == "accepted";
  auto profile = user_summary_json(user, s.presence);
  // One's own status is the preference, as in the signed-in user's record.
  if (self) profile["status"] = user.status;
  profile["isBot"] = user.is_bot;
  profile["isCurrentUser"] = self;
  profile["isFriend"] = is_friend;
  // `friendsSince` is the acceptance time stored in `responded_at`.
  profile["friendsSince"] = is_friend ? text_or_null(friendship->responded_at) : json(nullptr);
  profile["directConversationId"] = self ? json(nullptr) : text_or_null(direct_conversation_between(session, me, user.id));
  profile["mutualServers"] = mutual_servers(session, me, user.id);
  profile["mutualFriends"] = mutual_friends(session, me, user.id);
  return profile;
}

// A note is the caller's own, about the target: the key is (author, target), so nobody else's
// note can be read or written through these routes, whoever they name.
json read_note(Services& s, const RequestContext& ctx) {
  auto session = s.db.session();
  auto target = load_user(session, ctx);
  auto st = session.statement("SELECT content FROM user_notes WHERE author_id = ?1 AND target_id = ?2");
  st.bind(1, ctx.user_id()).bind(2, target.id);
  return {{"content", st.step() ? json(st.text(0)) : json(nullptr)}};
}

json save_note(Services& s, RequestContext& ctx) {
  // The field must be present even to clear the note; an absent field is a 400, not a clear.
  if (!ctx.has("content")) {
    throw ApiError(400, "users.note_invalid", "Send the note as 'content' (null or empty clears it).",
                   {{"maxLength", kMaxNoteLength}});
  }
  // JSON null becomes an empty string, so null, "" and whitespace-only all clear the note.
  // Example: "  hi " is stored as "hi".
  auto content = trim(ctx.optional_string("content").value_or(""));
  if (text_length(content) > kMaxNoteLength) {
    throw ApiError(400, "users.note_invalid", "A note is at most 512 characters long.", {{"maxLength", kMaxNoteLength}});
  }
  auto session = s.db.session();
  store::Transaction tx(session);
  // The target is checked inside the transaction, so a note for an unknown user is never written.
  auto target = load_user(session, ctx);
  if (content.empty()) {
    session.statement("DELETE FROM user_notes WHERE author_id = ?1 AND target_id = ?2").bind(1, ctx.user_id()).bind(2, target.id).run();
  } else {
    session
        .statement(
            "INSERT INTO user_notes (author_id, target_id, content, updated_at) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT(author_id, target_id) DO UPDATE SET content = excluded.content, updated_at = excluded.updated_at")
        .bind(1, ctx.user_id())
        .bind(2, target.id)
        .bind(3, content)
        .bind(4, now_text(s))
        .run();
  }
  tx.commit();
  // The reply gives back the stored, trimmed text, or null once cleared.
  return {{"content", content.empty() ? json(nullptr) : json(content)}};
}

}  // namespace

void add_profile_routes(http::Router& router, Services& s) {
  router.add("GET", "/users/{userId}/profile", [&s](RequestContext& ctx) { return Reply(profile_summary(s, ctx)); });
  router.add("GET", "/users/{userId}/note", [&s](RequestContext& ctx) { return Reply(read_note(s, ctx)); });
  router.add("PUT", "/users/{userId}/note", [&s](RequestContext& ctx) { return Reply(save_note(s, ctx)); });
}

}  // namespace quorvel::domain

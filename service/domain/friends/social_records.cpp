/*
 * Reads public user rows from `users` and turns them, together with friendship rows and presence,
 * into the JSON shapes the friends features return. `kUserRowSelect` and `read_user_row` must stay
 * in step, because the reader takes columns by position. Each status these summaries show goes
 * through `Presence::shown_status`, not the stored value.
 */
#include "domain/friends/social_records.hpp"

#include "domain/common/json_values.hpp"

namespace quorvel::domain {

namespace {


}  // namespace

// The trailing space lets callers append a WHERE clause, as `find_user_row` does.
const char* const kUserRowSelect = "SELECT id, username, display_name, avatar_url, status, is_bot FROM users ";

UserRow read_user_row(store::Statement& row) {
  // is_bot is stored as an integer, and any non-zero value reads as true.
  return {row.text(0), row.text(1), row.text(2), row.optional_text(3), row.text(4), row.integer(5) != 0};
}

std::optional<UserRow> find_user_row(store::Session& session, const std::string& user_id) {
  auto st = session.statement(std::string(kUserRowSelect) + "WHERE id = ?1");
  st.bind(1, user_id);
  if (!st.step()) return std::nullopt;
  return read_user_row(st);
}

nlohmann::json user_summary_json(const UserRow& user, const hub::Presence& presence) {
  return {{"userId", user.id},
          {"username", user.username},
          {"displayName", user.display_name},
          {"avatarUrl", text_or_null(user.avatar_url)},
          {"status", presence.shown_status(user.id, user.status)}};
}

nlohmann::json friend_json(const UserRow& other, const FriendshipRow& row, const hub::Presence& presence,
                           const std::optional<std::string>& direct_conversation_id) {
  // Starts from the summary and adds fields, so a friend entry carries every summary key as well,
  // and friendsSince is null while responded_at is unset.
  auto entry = user_summary_json(other, presence);
  entry["directConversationId"] = text_or_null(direct_conversation_id);
  entry["friendsSince"] = text_or_null(row.responded_at);
  return entry;
}

nlohmann::json friend_request_json(const UserRow& other, const FriendshipRow& row, const hub::Presence& presence) {
  return {{"friendshipId", row.id}, {"createdAt", row.created_at}, {"user", user_summary_json(other, presence)}};
}

// A blocked entry takes no presence, so it carries no status.
nlohmann::json blocked_user_json(const UserRow& other, const std::string& blocked_at) {
  return {{"userId", other.id},
          {"username", other.username},
          {"displayName", other.display_name},
          {"avatarUrl", text_or_null(other.avatar_url)},
          {"blockedAt", blocked_at}};
}

}  // namespace quorvel::domain

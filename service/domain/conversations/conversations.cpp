/*
 * Store queries for conversations: loading a row, membership tests, members in position order,
 * finding a pair's direct conversation, and building the summary JSON and message records. The
 * route handlers call these inside their own sessions and transactions. Message queries all share
 * one column list and one reader, and paging walks the per-message seq downward.
 */
#include "domain/conversations/conversations.hpp"

#include <algorithm>
#include <stdexcept>

#include "domain/common/json_values.hpp"
#include "domain/friends/relationships.hpp"
#include "domain/friends/social_records.hpp"
#include "domain/messages/messages.hpp"
#include "http/api_error.hpp"

namespace quorvel::domain {

namespace {

using nlohmann::json;


// Every conversation message query reads these columns, so one reader builds the record.
constexpr const char* kConversationMessageSelect =
    "SELECT m.seq, m.id, m.conversation_id, m.author_id, u.username, u.display_name, u.avatar_url, m.content, "
    "m.link_preview, m.created_at, m.edited_at, m.deleted_at "
    "FROM conversation_messages m JOIN users u ON u.id = m.author_id ";

// Relies on the column order of kConversationMessageSelect; the message's parent id goes under the
// key "conversationId".
json read_conversation_message(store::Statement& st) { return stored_message_fields(st, "conversationId"); }

// Positions follow the SELECT list in find_conversation: id, type, name, owner_id, created_at,
// updated_at.
ConversationRow read_conversation(store::Statement& st) {
  return {st.text(0), st.text(1), st.optional_text(2), st.optional_text(3), st.text(4), st.text(5)};
}

}  // namespace

std::optional<ConversationRow> find_conversation(store::Session& session, const std::string& conversation_id) {
  auto st = session.statement("SELECT id, type, name, owner_id, created_at, updated_at FROM conversations WHERE id = ?1");
  st.bind(1, conversation_id);
  if (!st.step()) return std::nullopt;
  return read_conversation(st);
}

bool is_conversation_member(store::Session& session, const std::string& conversation_id, const std::string& user_id) {
  auto st = session.statement("SELECT 1 FROM conversation_members WHERE conversation_id = ?1 AND user_id = ?2");
  st.bind(1, conversation_id).bind(2, user_id);
  return st.step();
}

std::vector<std::string> conversation_member_ids(store::Session& session, const std::string& conversation_id) {
  // Position order puts the creator first and everyone else in the order they joined.
  auto st = session.statement("SELECT user_id FROM conversation_members WHERE conversation_id = ?1 ORDER BY position");
  st.bind(1, conversation_id);
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  return ids;
}

ConversationRow conversation_of_member(store::Session& session, const std::string& conversation_id,
                                       const std::string& user_id, const char* code) {
  auto row = find_conversation(session, conversation_id);
  // Missing and not-a-member give the same 404, with the code the caller passes in.
  if (!row || !is_conversation_member(session, conversation_id, user_id)) {
    throw http::ApiError(404, code, "Conversation not found.");
  }
  return *row;
}

std::optional<std::string> direct_conversation_between(store::Session& session, const std::string& a, const std::string& b) {
  auto st = session.statement("SELECT id FROM conversations WHERE direct_key = ?1");
  // Looks up by the stored direct_key, built by the same pair_key call that open_direct uses when
  // it inserts.
  st.bind(1, pair_key(a, b));
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

std::optional<std::string> conversation_label(const ConversationRow& row) {
  // An empty stored name counts as no name, as for a direct conversation, so the summary never
  // shows "".
  if (row.name && !row.name->empty()) return row.name;
  return std::nullopt;
}

json conversation_summary_json(store::Session& session, const ConversationRow& row, const hub::Presence& presence) {
  auto members = json::array();
  {
    auto st = session.statement(std::string(kUserRowSelect) +
                                "JOIN conversation_members cm ON cm.user_id = users.id WHERE cm.conversation_id = ?1 "
                                "ORDER BY cm.position");
    st.bind(1, row.id);
    while (st.step()) {
      auto user = read_user_row(st);
      auto member = user_summary_json(user, presence);
      // Only the owner's entry is true; a direct conversation has no owner, so every entry is
      // false.
      member["isOwner"] = row.owner_id && *row.owner_id == user.id;
      members.push_back(std::move(member));
    }
  }
  json last = nullptr;
  json last_at = nullptr;
  {
    auto st = session.statement(std::string(kConversationMessageSelect) +
                                "WHERE m.conversation_id = ?1 AND m.deleted_at IS NULL ORDER BY m.seq DESC LIMIT 1");
    st.bind(1, row.id);
    if (st.step()) {
      last = read_conversation_message(st);
      last_at = last["createdAt"];
    }
  }
  return {{"id", row.id},
          {"type", row.type},
          {"name", text_or_null(conversation_label(row))},
          {"members", members},
          {"lastMessage", last},
          {"lastMessageAt", last_at},
          {"updatedAt", row.updated_at}};
}

std::optional<std::int64_t> conversation_message_seq(store::Session& session, const std::string& conversation_id,
                                                     const std::string& message_id) {
  // Filtering by conversation keeps an id from another conversation from being used as a cursor
  // here.
  auto st = session.statement("SELECT seq FROM conversation_messages WHERE id = ?1 AND conversation_id = ?2");
  st.bind(1, message_id).bind(2, conversation_id);
  if (!st.step()) return std::nullopt;
  return st.integer(0);
}

json conversation_message_json(store::Session& session, const std::string& message_id) {
  auto st = session.statement(std::string(kConversationMessageSelect) + "WHERE m.id = ?1");
  st.bind(1, message_id);
  // Only called just after the insert in the same transaction, so a missing row stops the request
  // with an error.
  if (!st.step()) throw std::runtime_error("conversation message " + message_id + " vanished inside its own transaction");
  return read_conversation_message(st);
}

std::vector<json> conversation_messages_before(store::Session& session, const std::string& conversation_id,
                                               std::int64_t before_seq, int limit) {
  auto st = session.statement(std::string(kConversationMessageSelect) +
                              "WHERE m.conversation_id = ?1 AND m.deleted_at IS NULL AND m.seq < ?2 "
                              "ORDER BY m.seq DESC LIMIT ?3");
  // Asks for one row beyond the limit so that message_page can tell whether older messages remain.
  st.bind(1, conversation_id).bind(2, before_seq).bind(3, limit + 1);
  std::vector<json> list;
  while (st.step()) list.push_back(read_conversation_message(st));
  // The rows are read newest first and turned around to oldest first, so any extra row sits at the
  // front.
  std::reverse(list.begin(), list.end());
  return list;
}

}  // namespace quorvel::domain

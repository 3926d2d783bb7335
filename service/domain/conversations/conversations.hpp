#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/services.hpp"
#include "http/router.hpp"
#include "store/database.hpp"

namespace quorvel::domain {

// Longest group name, in code points (the interface's fields stop at the same figure).
inline constexpr std::size_t kMaxConversationNameLength = 64;
// A group holds its owner and at most this many more people.
inline constexpr std::size_t kMaxGroupMembers = 25;

struct ConversationRow {
  std::string id;
  std::string type;  // "direct" or "group"
  std::optional<std::string> name;
  std::optional<std::string> owner_id;
  std::string created_at;
  std::string updated_at;

  bool direct() const { return type == "direct"; }
};

std::optional<ConversationRow> find_conversation(store::Session& session, const std::string& conversation_id);
bool is_conversation_member(store::Session& session, const std::string& conversation_id, const std::string& user_id);
// Member ids in the order they were added.
std::vector<std::string> conversation_member_ids(store::Session& session, const std::string& conversation_id);
// The caller's conversation. A missing one and somebody else's look the same: 404 with `code`
// (`conversations.conversation_not_found`, or `voice.conversation_not_found` for calls).
ConversationRow conversation_of_member(store::Session& session, const std::string& conversation_id,
                                       const std::string& user_id, const char* code);
// The direct conversation of a pair, if they have one.
std::optional<std::string> direct_conversation_between(store::Session& session, const std::string& a, const std::string& b);

// A message's place in its conversation's history, deleted or not.
std::optional<std::int64_t> conversation_message_seq(store::Session& session, const std::string& conversation_id,
                                                     const std::string& message_id);
// The ConversationMessage record of one stored message.
nlohmann::json conversation_message_json(store::Session& session, const std::string& message_id);
// Visible messages older than `before_seq` in history order, the newest `limit` of them, plus
// one more in front when there are more, so callers can tell.
std::vector<nlohmann::json> conversation_messages_before(store::Session& session, const std::string& conversation_id,
                                                         std::int64_t before_seq, int limit);

// The ConversationSummary record of one conversation; member statuses as others see them.
nlohmann::json conversation_summary_json(store::Session& session, const ConversationRow& row, const hub::Presence& presence);

// The name notifications and call invitations show: the group's name, else null.
std::optional<std::string> conversation_label(const ConversationRow& row);

// `/conversations` (list, direct and group creation, members, renaming, history, sending) and
// the hub's conversation group check (members only).
void add_conversation_routes(http::Router& router, Services& services);

}  // namespace quorvel::domain

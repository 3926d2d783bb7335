#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/limits.hpp"
#include "domain/servers/servers.hpp"
#include "store/database.hpp"

namespace quorvel::domain {

// The longest message text, in code points: the interface blocks sending past the same figure.
inline constexpr std::size_t kMaxMessageLength = contract::kMessageMaxCodePoints;

// A text channel as one member sees it: what every message request checks, loaded once.
struct ChannelAccess {
  MemberView member;
  ChannelRow channel;
  PermissionMask permissions = 0;  // in this channel, after overrides
  bool text_muted = false;
  std::optional<std::string> timed_out_until;
  std::string joined_at;

  bool can(Permission p) const { return holds(permissions, p); }
  // Throws 403 `messages.operation_forbidden` unless the member holds the permission here.
  void require(Permission p) const;
  // Throws 403 `messages.send_blocked` while the member is text-muted or timed out at `now`.
  void require_not_blocked(const std::string& now) const;
};

// Throws 404 `channels.channel_not_found` when the channel does not exist, the user is not a
// member of its server or may not see it (outsiders cannot tell these apart), and 400
// `messages.request_invalid` for a voice channel.
ChannelAccess load_channel_access(store::Session& session, const std::string& channel_id, const std::string& user_id);

struct MessageRow {
  std::int64_t seq = 0;
  std::string id;
  std::string channel_id;
  std::string author_id;
  std::string content;
  std::optional<std::string> reply_to_id;
  std::string created_at;
  bool deleted = false;
};

// A message of the channel by id, deleted or not.
std::optional<MessageRow> find_message(store::Session& session, const std::string& channel_id, const std::string& message_id);

// The fields every stored message shows, in a channel or a conversation, from a select whose
// columns 1 to 11 are: id, the channel's or conversation's id (named `scope_key`), author id,
// username, display name, avatar, content, link preview, created, edited, deleted. Replies,
// pins, attachments and reactions are left empty for the caller to fill.
nlohmann::json stored_message_fields(store::Statement& st, const char* scope_key);

// The ChannelMessage record of one stored message.
nlohmann::json message_json(store::Session& session, const std::string& message_id);

// Visible (not deleted) messages of a channel in history order, as ChannelMessage records.
// `before_seq`: only older ones, the newest `limit` of them. `after_seq`: only newer ones, the
// oldest `limit` of them. Gives one more than `limit` when there are more, so callers can tell.
std::vector<nlohmann::json> messages_before(store::Session& session, const std::string& channel_id,
                                            std::int64_t before_seq, int limit);
std::vector<nlohmann::json> messages_after(store::Session& session, const std::string& channel_id,
                                           std::int64_t after_seq, int limit);

// Visible messages that reply to `message_id`, newest first, at most `limit`.
std::vector<nlohmann::json> replies_to(store::Session& session, const std::string& message_id, int limit);

// Mention tokens of message text: `<@` user id `>` and `<@&` role id `>`, where an id is exactly
// 36 hexadecimal digits and hyphens. Each id once, in order of first appearance.
struct Mentions {
  std::vector<std::string> user_ids;
  std::vector<std::string> role_ids;
};
Mentions parse_mentions(std::string_view content);

// Message text for people: every token replaced by `@` and the member's shown name or the
// role's name (`@mention` / `@role` when unknown), white space runs made one space, trimmed.
std::string display_text(store::Session& session, const std::string& server_id, std::string_view content);

// Ids of the server's members who may see the channel, and the permissions each has there.
struct ChannelViewer {
  std::string user_id;
  PermissionMask permissions = 0;
  bool mentions_enabled = true;
  std::vector<std::string> role_ids;
};
std::vector<ChannelViewer> channel_viewers(store::Session& session, const ServerRow& server, const ChannelRow& channel);

// The ChannelReadState of one user in one text channel. Messages of the user's own, deleted ones
// and those from before the user joined the server never count as unread.
nlohmann::json read_state_json(store::Session& session, const std::string& channel_id, const std::string& user_id,
                               const std::string& joined_at);

}  // namespace quorvel::domain

/*
 * Turns stored channel messages into JSON records, checks what one member may do in a text
 * channel, and handles mention tokens in message text. Every message query shares one select that
 * joins a message to its author and to the message it replies to. `read_message` reads that row
 * through `stored_message_fields`, and `with_attachments` then adds attachments.
 * `load_channel_access` resolves server, membership, member view, channel and permission mask in
 * that order. `each_token` is the single scanner behind both `parse_mentions` and `display_text`,
 * so both accept exactly the same tokens.
 */
#include "domain/messages/messages.hpp"

#include <algorithm>
#include <map>

#include "domain/common/json_values.hpp"
#include "domain/common/validation.hpp"
#include "domain/messages/attachments.hpp"
#include "http/api_error.hpp"

namespace quorvel::domain {

namespace {

using nlohmann::json;


// Every message query reads these columns, so one reader builds the record.
constexpr const char* kMessageSelect =
    "SELECT m.seq, m.id, m.channel_id, m.author_id, u.username, u.display_name, u.avatar_url, m.content, "
    "m.link_preview, m.created_at, m.edited_at, m.deleted_at, m.pinned_at, "
    "r.id, r.author_id, ru.display_name, ru.avatar_url, r.content, r.deleted_at "
    "FROM messages m JOIN users u ON u.id = m.author_id "
    "LEFT JOIN messages r ON r.id = m.reply_to_id LEFT JOIN users ru ON ru.id = r.author_id ";

// Column numbers follow `kMessageSelect`: 11 is the message's `deleted_at`, 12 `pinned_at`, and 13
// to 18 are the replied-to message and its author. A deleted reply target keeps its id and author
// but shows empty content.
json read_message(store::Statement& st) {
  bool deleted = !st.is_null(11);
  json reply = nullptr;
  // `r.id` comes from a LEFT JOIN, so it is null both for a message that is not a reply and when
  // the replied-to row no longer exists; either way `replyTo` stays null.
  if (!st.is_null(13)) {
    bool reply_deleted = !st.is_null(18);
    reply = {
        {"id", st.text(13)},
        {"authorId", st.text(14)},
        {"authorDisplayName", st.text(15)},
        {"authorAvatarUrl", text_or_null(st.optional_text(16))},
        {"content", reply_deleted ? std::string() : st.text(17)},
        {"isDeleted", reply_deleted},
    };
  }
  json message = stored_message_fields(st, "channelId");
  message["replyTo"] = reply;
  // A deleted message keeps the null `pinnedAt` that `stored_message_fields` put in, even if the
  // row still has a pin time.
  if (!deleted) message["pinnedAt"] = text_or_null(st.optional_text(12));
  return message;
}

// Deleted messages keep their rows but show nothing of what they carried.
json with_attachments(store::Session& session, json message) {
  if (!message["isDeleted"].get<bool>()) message["attachments"] = attachments_json(session, message["id"].get<std::string>());
  return message;
}

// Checks only the character set, not where hyphens fall, so 36 hyphens also pass as an id.
bool id_char(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-'; }

constexpr std::size_t kIdLength = 36;

// Walks the mention tokens of `content`, calling `token(kind, id, begin, end)` for each, where
// kind is '@' for a user and '&' for a role and [begin, end) is the whole token.
template <typename Visit>
void each_token(std::string_view content, Visit token) {
  // Example: in "hi <@" followed by a 36-character id and ">", the match is at 3, start is 5 and
  // end is 41. With content[41] == '>', the token spans [3, 42) and scanning resumes at 42.
  std::size_t i = 0;
  while ((i = content.find("<@", i)) != std::string_view::npos) {
    std::size_t start = i + 2;
    char kind = '@';
    if (start < content.size() && content[start] == '&') {
      kind = '&';
      ++start;
    }
    std::size_t end = start + kIdLength;
    // `end < content.size()` is tested first, so the '>' read and the `all_of` range stay inside
    // the text. A "<@" too close to the end fails here.
    if (end < content.size() && content[end] == '>' &&
        std::all_of(content.begin() + static_cast<std::ptrdiff_t>(start), content.begin() + static_cast<std::ptrdiff_t>(end), id_char)) {
      token(kind, std::string(content.substr(start, kIdLength)), i, end + 1);
      i = end + 1;
    } else {
      // Skipping only past "<@" lets a real token that begins inside a rejected one still be
      // found.
      i += 2;
    }
  }
}

// Leading white space is dropped because `out` is still empty. Trailing white space is dropped
// because a space is written only before the next visible character. Example: "  a \n b  " becomes
// "a b".
std::string collapse_space(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace

// Column 0 (seq) is not read. A deleted message hides both its content and its link preview but
// still shows its author and times.
nlohmann::json stored_message_fields(store::Statement& st, const char* scope_key) {
  using nlohmann::json;
  bool deleted = !st.is_null(11);
  json preview = nullptr;
  if (!deleted && !st.is_null(8)) {
    // With no callback and exceptions turned off, a malformed stored preview yields a discarded
    // value instead of throwing. The next line turns that value into null.
    preview = json::parse(st.text(8), nullptr, false);
    if (preview.is_discarded()) preview = nullptr;
  }
  return {
      {"id", st.text(1)},
      {scope_key, st.text(2)},
      {"authorId", st.text(3)},
      {"authorUsername", st.text(4)},
      {"authorDisplayName", st.text(5)},
      {"authorAvatarUrl", text_or_null(st.optional_text(6))},
      {"content", deleted ? std::string() : st.text(7)},
      {"createdAt", st.text(9)},
      {"editedAt", text_or_null(st.optional_text(10))},
      {"isDeleted", deleted},
      {"replyTo", nullptr},
      {"attachments", json::array()},
      {"reactions", json::array()},
      {"pinnedAt", nullptr},
      {"linkPreview", preview},
  };
}

void ChannelAccess::require(Permission p) const {
  if (!can(p)) forbid();
}

void ChannelAccess::require_not_blocked(const std::string& now) const {
  // Both times are written as ISO 8601 UTC text of the same shape, so text order is time order.
  if (text_muted || (timed_out_until && *timed_out_until > now)) {
    // The error details carry both the mute flag and the timeout end, which is null when there is
    // none.
    throw http::ApiError(403, "messages.send_blocked", "Your ability to send messages is restricted.",
                         {{"isTextMuted", text_muted}, {"timedOutUntil", text_or_null(timed_out_until)}});
  }
}

// Every lookup that fails raises the same 404, whether the channel is missing, the user is not a
// member, or the channel is hidden.
ChannelAccess load_channel_access(store::Session& session, const std::string& channel_id, const std::string& user_id) {
  auto not_found = [] { throw http::ApiError(404, "channels.channel_not_found", "Channel not found."); };
  std::string server_id;
  {
    auto st = session.statement("SELECT server_id FROM channels WHERE id = ?1");
    st.bind(1, channel_id);
    if (!st.step()) not_found();
    server_id = st.text(0);
  }
  ChannelAccess access;
  {
    auto st = session.statement(
        "SELECT is_text_muted, timed_out_until, joined_at FROM server_members WHERE server_id = ?1 AND user_id = ?2");
    st.bind(1, server_id).bind(2, user_id);
    if (!st.step()) not_found();
    access.text_muted = st.integer(0) != 0;
    access.timed_out_until = st.optional_text(1);
    access.joined_at = st.text(2);
  }
  // The membership row is checked first, so `load_member_view` is only called for an actual member
  // of the channel's server.
  access.member = load_member_view(session, server_id, user_id);
  auto channel = find_channel(session, server_id, channel_id);
  if (!channel) not_found();
  access.channel = std::move(*channel);
  // Overrides are loaded for the whole server, and `channel_permissions_for` picks the ones that
  // apply to this channel and this member's subject.
  access.permissions = channel_permissions_for(access.member.subject, load_overrides(session, server_id), access.channel);
  // The visibility check comes before the type check. A member who cannot see a voice channel
  // therefore gets 404, not the 400 that would reveal the channel exists.
  if (!access.can(Permission::ViewChannel)) not_found();
  if (access.channel.type != "text") {
    throw http::ApiError(400, "messages.request_invalid", "Messages belong to text channels.", {{"channelType", access.channel.type}});
  }
  return access;
}

// The lookup is scoped to the channel, so an id that belongs to another channel gives nullopt.
// Column 7 is the SQL boolean as 0 or 1.
std::optional<MessageRow> find_message(store::Session& session, const std::string& channel_id, const std::string& message_id) {
  auto st = session.statement(
      "SELECT seq, id, channel_id, author_id, content, reply_to_id, created_at, deleted_at IS NOT NULL FROM messages "
      "WHERE id = ?1 AND channel_id = ?2");
  st.bind(1, message_id).bind(2, channel_id);
  if (!st.step()) return std::nullopt;
  return MessageRow{st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4), st.optional_text(5), st.text(6),
                    st.integer(7) != 0};
}

json message_json(store::Session& session, const std::string& message_id) {
  auto st = session.statement(std::string(kMessageSelect) + "WHERE m.id = ?1");
  st.bind(1, message_id);
  // This raises `std::runtime_error`, not an `ApiError`, because the caller is expected to have
  // just written or found this message.
  if (!st.step()) throw std::runtime_error("message " + message_id + " vanished inside its own transaction");
  return with_attachments(session, read_message(st));
}

// The query runs newest-first to take the `limit + 1` messages just below `before_seq`, and the
// list is then reversed into history order. Example: seqs 1 to 10, before 8, limit 3: the query
// yields 7, 6, 5, 4 and the result is 4, 5, 6, 7, with the extra message at the front.
std::vector<json> messages_before(store::Session& session, const std::string& channel_id, std::int64_t before_seq, int limit) {
  auto st = session.statement(std::string(kMessageSelect) +
                              "WHERE m.channel_id = ?1 AND m.deleted_at IS NULL AND m.seq < ?2 ORDER BY m.seq DESC LIMIT ?3");
  st.bind(1, channel_id).bind(2, before_seq).bind(3, limit + 1);
  std::vector<json> list;
  while (st.step()) list.push_back(with_attachments(session, read_message(st)));
  std::reverse(list.begin(), list.end());
  return list;
}

// Already in ascending order, so the extra message, if any, is the last one. Example: after 2 with
// limit 3 gives 3, 4, 5, 6.
std::vector<json> messages_after(store::Session& session, const std::string& channel_id, std::int64_t after_seq, int limit) {
  auto st = session.statement(std::string(kMessageSelect) +
                              "WHERE m.channel_id = ?1 AND m.deleted_at IS NULL AND m.seq > ?2 ORDER BY m.seq LIMIT ?3");
  st.bind(1, channel_id).bind(2, after_seq).bind(3, limit + 1);
  std::vector<json> list;
  while (st.step()) list.push_back(with_attachments(session, read_message(st)));
  return list;
}

// Unlike the two paging queries, this returns at most `limit` messages with no extra. Rows are
// matched on `reply_to_id` alone.
std::vector<json> replies_to(store::Session& session, const std::string& message_id, int limit) {
  auto st = session.statement(std::string(kMessageSelect) +
                              "WHERE m.reply_to_id = ?1 AND m.deleted_at IS NULL ORDER BY m.seq DESC LIMIT ?2");
  st.bind(1, message_id).bind(2, limit);
  std::vector<json> list;
  while (st.step()) list.push_back(with_attachments(session, read_message(st)));
  return list;
}

Mentions parse_mentions(std::string_view content) {
  Mentions found;
  each_token(content, [&found](char kind, std::string id, std::size_t, std::size_t) {
    auto& list = kind == '&' ? found.role_ids : found.user_ids;
    // Ids are lowercased before the duplicate check, so the same id written in different letter
    // case is listed once.
    id = ascii_lower(id);
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(std::move(id));
  });
  return found;
}

// `copied` marks where the previous token ended; the text between tokens is copied unchanged. Each
// token costs one lookup query. A user's shown name prefers the server nickname over the display
// name, and only current members of this server are found.
std::string display_text(store::Session& session, const std::string& server_id, std::string_view content) {
  std::string out;
  std::size_t copied = 0;
  each_token(content, [&](char kind, const std::string& id, std::size_t begin, std::size_t end) {
    out.append(content.substr(copied, begin - copied));
    copied = end;
    if (kind == '&') {
      auto st = session.statement("SELECT name FROM roles WHERE server_id = ?1 AND id = ?2");
      st.bind(1, server_id).bind(2, ascii_lower(id));
      out += "@" + (st.step() ? st.text(0) : std::string("role"));
    } else {
      auto st = session.statement(
          "SELECT COALESCE(m.nickname, u.display_name) FROM server_members m JOIN users u ON u.id = m.user_id "
          "WHERE m.server_id = ?1 AND m.user_id = ?2");
      st.bind(1, server_id).bind(2, ascii_lower(id));
      out += "@" + (st.step() ? st.text(0) : std::string("mention"));
    }
  });
  // Appends the text after the last token, or the whole content when there are no tokens.
  // `collapse_space` then also applies to the names that were substituted in.
  out.append(content.substr(copied));
  return collapse_space(out);
}

// Roles and overrides are loaded once and reused for every member. Members who lack ViewChannel in
// this channel are left out.
std::vector<ChannelViewer> channel_viewers(store::Session& session, const ServerRow& server, const ChannelRow& channel) {
  auto roles = load_roles(session, server.id);
  auto overrides = load_overrides(session, server.id);
  std::vector<std::pair<std::string, bool>> members;
  {
    auto st = session.statement("SELECT user_id, mentions_enabled FROM server_members WHERE server_id = ?1 ORDER BY rowid");
    st.bind(1, server.id);
    while (st.step()) members.emplace_back(st.text(0), st.integer(1) != 0);
  }
  std::vector<ChannelViewer> viewers;
  for (const auto& [user_id, mentions_enabled] : members) {
    auto subject = subject_for(session, server, roles, user_id);
    auto mask = channel_permissions_for(subject, overrides, channel);
    if (!holds(mask, Permission::ViewChannel)) continue;
    // `subject` is not used after this point, so its role ids are moved into the viewer.
    viewers.push_back(ChannelViewer{user_id, mask, mentions_enabled, std::move(subject.role_ids)});
  }
  return viewers;
}

json read_state_json(store::Session& session, const std::string& channel_id, const std::string& user_id,
                     const std::string& joined_at) {
  // Without a read-state row, `read_seq` stays 0. Every qualifying message then counts as unread,
  // and the last-read fields stay null.
  std::int64_t read_seq = 0;
  json last_read_id = nullptr;
  json last_read_at = nullptr;
  {
    auto st = session.statement(
        "SELECT last_read_seq, last_read_message_id, last_read_at FROM channel_read_states WHERE channel_id = ?1 AND user_id = ?2");
    st.bind(1, channel_id).bind(2, user_id);
    if (st.step()) {
      read_seq = st.integer(0);
      last_read_id = st.text(1);
      last_read_at = st.text(2);
    }
  }
  // The same condition in both queries: what counts as unread for this user.
  constexpr const char* kUnread =
      "FROM messages WHERE channel_id = ?1 AND seq > ?2 AND author_id <> ?3 AND deleted_at IS NULL AND created_at > ?4";
  std::int64_t unread = 0;
  {
    auto st = session.statement(std::string("SELECT COUNT(*) ") + kUnread);
    st.bind(1, channel_id).bind(2, read_seq).bind(3, user_id).bind(4, joined_at);
    // COUNT(*) always returns one row, so the step result needs no check.
    st.step();
    unread = st.integer(0);
  }
  json first_id = nullptr;
  json first_at = nullptr;
  // The first-unread query runs only when something is unread. It uses the same condition, ordered
  // by seq, to pick the earliest unread message.
  if (unread > 0) {
    auto st = session.statement(std::string("SELECT id, created_at ") + kUnread + " ORDER BY seq LIMIT 1");
    st.bind(1, channel_id).bind(2, read_seq).bind(3, user_id).bind(4, joined_at);
    if (st.step()) {
      first_id = st.text(0);
      first_at = st.text(1);
    }
  }
  return {
      {"channelId", channel_id},
      {"unreadCount", unread},
      {"firstUnreadAt", first_at},
      {"firstUnreadMessageId", first_id},
      {"lastReadAt", last_read_at},
      {"lastReadMessageId", last_read_id},
  };
}

}  // namespace quorvel::domain

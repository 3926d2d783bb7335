/*
 * Serves the channel message routes: paging and context reads, sending, editing, deleting, read
 * positions and bot command invocations. Each write runs inside one store transaction. The events
 * a write causes (new messages, updates, deletions, notification counts) are gathered into locals
 * or a Posted value while the transaction is open and published only after the commit, so a change
 * that throws and is not committed is never announced. post_message is shared by member sends and
 * bot answers; its callback lets send_message attach uploads between the insert and the building
 * of the message JSON. Reads use a session without a transaction and bound their sizes through
 * query_count.
 */
#include <charconv>
#include <functional>
#include <limits>
#include <map>

#include "contract/hub_names.hpp"
#include "domain/common/crypto.hpp"
#include "domain/common/validation.hpp"
#include "domain/messages/attachments.hpp"
#include "domain/messages/bot_commands.hpp"
#include "domain/messages/message_input.hpp"
#include "domain/messages/messages.hpp"
#include "domain/notifications/notifications.hpp"
#include "domain/servers/server_domain.hpp"

namespace quorvel::domain {

namespace {

using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// Bounds for the limit of GET messages: an absent limit gives 50, 500 is clamped to 100, and 0 is
// raised to 1.
constexpr int kDefaultPageSize = 50;
constexpr int kMaxPageSize = 100;
// Per-side bounds for the context route; 0 is allowed and yields no messages on that side.
constexpr int kDefaultContextSize = 25;
constexpr int kMaxContextSize = 100;
// Notification bodies are previews, not copies of the message.
constexpr std::size_t kNotificationBodyLength = 200;
// Replies whose preview changes when their message is edited or deleted, pushed to clients.
constexpr int kRepliesRefreshed = 100;

[[noreturn]] void request_invalid(const std::string& message, json metadata = json::object()) {
  throw ApiError(400, "messages.request_invalid", message, std::move(metadata));
}

[[noreturn]] void message_not_found() { throw ApiError(404, "messages.message_not_found", "Message not found."); }

// What a new message causes, gathered inside its transaction and sent after the commit.
struct Posted {
  // The message JSON returned to the sender and pushed to the audience.
  json message;
  // User ids of every viewer of the channel.
  std::vector<std::string> audience;
  // Notifications already stored inside the transaction, sent later by publish_notifications.
  std::vector<NotificationDelivery> notifications;
};

std::vector<std::string> user_ids(const std::vector<ChannelViewer>& viewers) {
  std::vector<std::string> ids;
  for (const auto& v : viewers) ids.push_back(v.user_id);
  return ids;
}

// Mentions of members and of mentionable roles, and a reply to someone's message, notify the
// members concerned who may see the channel, never the author. Mentions reach only members who
// accept them in this server; one notification per member, a direct mention first.
std::vector<NotificationDelivery> notify(store::Session& session, const ChannelAccess& access,
                                         const std::vector<ChannelViewer>& viewers, const std::string& message_id,
                                         const std::string& author_id, const std::string& content,
                                         const std::optional<std::string>& replied_author, const std::string& now) {
  // types maps each user to a single notification type, and emplace never overwrites, so the first
  // reason found wins. A member who is mentioned both directly and through a role gets
  // kUserTagged, and a reply author who is also mentioned gets the mention type, not
  // kReplyReceived.
  auto mentions = parse_mentions(content);
  std::map<std::string, const char*> types;
  auto viewer = [&viewers](const std::string& id) -> const ChannelViewer* {
    for (const auto& v : viewers) {
      if (v.user_id == id) return &v;
    }
    return nullptr;
  };
  for (const auto& id : mentions.user_ids) {
    const auto* v = viewer(id);
    if (v && id != author_id && v->mentions_enabled) types.emplace(id, kUserTagged);
  }
  for (const auto& role_id : mentions.role_ids) {
    // Roles are resolved through the author's member view; unknown, default and non-mentionable
    // roles notify nobody.
    const auto* role = access.member.role(role_id);
    if (!role || role->is_default || !role->mentionable) continue;
    for (const auto& v : viewers) {
      bool holds_role = std::find(v.role_ids.begin(), v.role_ids.end(), role_id) != v.role_ids.end();
      if (holds_role && v.user_id != author_id && v.mentions_enabled) types.emplace(v.user_id, kRoleTagged);
    }
  }
  // A reply notifies its target's author only if they can still see the channel, and it skips the
  // mentions_enabled check that mentions must pass.
  if (replied_author && *replied_author != author_id && viewer(*replied_author)) types.emplace(*replied_author, kReplyReceived);
  if (types.empty()) return {};

  // A single preview body is built for all recipients: display_text renders the content, and the
  // result is cut to 200 characters.
  auto body = cut_text(display_text(session, access.channel.server_id, content), kNotificationBodyLength);
  std::vector<NotificationDelivery> deliveries;
  // Walking viewers instead of the map keeps the deliveries in viewer order.
  for (const auto& v : viewers) {
    auto found = types.find(v.user_id);
    if (found == types.end()) continue;
    NotificationDraft draft;
    draft.user_id = v.user_id;
    draft.type = found->second;
    draft.actor_id = author_id;
    draft.server_id = access.channel.server_id;
    draft.channel_id = access.channel.id;
    draft.message_id = message_id;
    draft.body = body;
    deliveries.push_back(store_notification(session, draft, now));
  }
  return deliveries;
}

// Stores a message in the channel and gathers what it causes. The author is the member behind
// `access`, or the built-in bot answering that member's command.
Posted post_message(store::Session& session, const ChannelAccess& access, const std::string& author_id,
                    const std::string& content, const std::optional<std::string>& reply_to_id,
                    const std::optional<std::string>& preview, const std::string& now,
                    const std::function<void(const std::string&)>& before_publishing = {}) {
  std::optional<std::string> replied_author;
  if (reply_to_id) {
    // The reply target must be a live message of this same channel; a deleted one, or one from
    // another channel, gives 404.
    auto target = find_message(session, access.channel.id, *reply_to_id);
    if (!target || target->deleted) {
      throw ApiError(404, "messages.reply_target_not_found", "The message you are replying to could not be found.");
    }
    replied_author = target->author_id;
  }
  auto id = new_uuid();
  session
      .statement(
          "INSERT INTO messages (id, channel_id, author_id, content, reply_to_id, link_preview, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind(1, id)
      .bind(2, access.channel.id)
      .bind(3, author_id)
      .bind(4, content)
      .bind(5, reply_to_id)
      .bind(6, preview)
      .bind(7, now)
      .run();
  // Runs after the insert so the callback can use the new id, and before message_json so rows it
  // adds, such as attachments, appear in the returned and published JSON.
  if (before_publishing) before_publishing(id);
  auto viewers = channel_viewers(session, access.member.server, access.channel);
  Posted posted;
  posted.message = message_json(session, id);
  // Mentions are parsed from the posted text with author_id as the actor, so for a bot answer the
  // bot is the actor and excluded author.
  posted.notifications = notify(session, access, viewers, id, author_id, content, replied_author, now);
  posted.audience = user_ids(viewers);
  return posted;
}

// Message events go to every member who may see the channel, not only to those who have it
// open: other members' clients count unread messages of channels they are not looking at.
void publish(Services& s, const Posted& posted) {
  s.events.to_users(posted.audience, contract::hub_event::NewMessage, posted.message);
  publish_notifications(s, posted.notifications);
}

// Parsing and validation finish before the transaction opens. Attachments are read first because
// whether files come with the message decides whether empty content is allowed.
Reply send_message(Services& s, RequestContext& ctx) {
  auto files = attachment_choices(ctx);
  auto content = message_content(ctx, !files.empty());
  auto reply_to = ctx.optional_string("replyToMessageId");
  // A blank replyToMessageId counts as no reply.
  if (reply_to && trim(*reply_to).empty()) reply_to.reset();
  auto preview = link_preview(ctx);
  auto now = now_text(s);
  Posted posted;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto access = load_channel_access(session, ctx.param("channelId"), ctx.user_id());
    access.require(Permission::SendMessages);
    access.require_not_blocked(now);
    posted = post_message(session, access, ctx.user_id(), content, reply_to, preview, now, [&](const std::string& id) {
      attach_uploads(s, session, id, access.channel.id, ctx.user_id(), files, now);
    });
    tx.commit();
  }
  publish(s, posted);
  return Reply(posted.message, 201);
}

// The member invokes and the bot authors: the permission and block checks apply to the invoker,
// and the answer is posted under the bot's id, never as a reply and without a link preview.
Reply run_command(Services& s, RequestContext& ctx) {
  auto command_id = ctx.optional_string("commandId").value_or("");
  auto raw_input = ctx.optional_string("rawInput").value_or("");
  auto now = now_text(s);
  Posted posted;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto access = load_channel_access(session, ctx.param("channelId"), ctx.user_id());
    access.require(Permission::SendMessages);
    access.require_not_blocked(now);
    std::string invoker;
    {
      // The invoker is named by their server nickname, falling back to their account display name.
      auto st = session.statement(
          "SELECT COALESCE(m.nickname, u.display_name) FROM server_members m JOIN users u ON u.id = m.user_id "
          "WHERE m.server_id = ?1 AND m.user_id = ?2");
      st.bind(1, access.channel.server_id).bind(2, ctx.user_id());
      st.step();
      invoker = st.text(0);
    }
    // The answer's language follows this request and is stored in the message text, so every
    // reader sees that language.
    auto answer = answer_command(command_id, raw_input, invoker, request_language(ctx.request()));
    posted = post_message(session, access, std::string(kBotUserId), answer, std::nullopt, std::nullopt, now);
    tx.commit();
  }
  publish(s, posted);
  return Reply(posted.message, 201);
}

// Pages backwards from the cursor's sequence number, or from the newest message when no cursor is
// given.
json message_page(Services& s, const RequestContext& ctx) {
  int limit = query_count(ctx, "limit", kDefaultPageSize, 1, kMaxPageSize);
  auto before = ctx.query("before");
  auto session = s.db.session();
  auto access = load_channel_access(session, ctx.param("channelId"), ctx.user_id());
  access.require(Permission::ReadMessageHistory);
  // With no cursor, the largest seq stands for "after everything", so the newest messages come
  // back.
  std::int64_t before_seq = std::numeric_limits<std::int64_t>::max();
  if (!before.empty()) {
    // A cursor that was deleted meanwhile still marks its place in the history.
    auto cursor = find_message(session, access.channel.id, before);
    if (!cursor) message_not_found();
    before_seq = cursor->seq;
  }
  auto list = messages_before(session, access.channel.id, before_seq, limit);
  // A result longer than limit shows that more history exists. The surplus front entry, the
  // oldest, is dropped, and oldestId then names the cursor for the next page.
  bool more = static_cast<int>(list.size()) > limit;
  if (more) list.erase(list.begin());
  return {
      {"messages", list},
      {"hasMore", more},
      {"oldestId", list.empty() ? json(nullptr) : list.front()["id"]},
  };
}

// Returns up to before older messages, then the target, then up to after newer ones. Only the
// older side reports whether more exist; on the newer side the surplus last entry is trimmed
// without a flag.
json message_context(Services& s, const RequestContext& ctx) {
  int before = query_count(ctx, "before", kDefaultContextSize, 0, kMaxContextSize);
  int after = query_count(ctx, "after", kDefaultContextSize, 0, kMaxContextSize);
  auto session = s.db.session();
  auto access = load_channel_access(session, ctx.param("channelId"), ctx.user_id());
  access.require(Permission::ReadMessageHistory);
  auto target = find_message(session, access.channel.id, ctx.param("messageId"));
  // Unlike a page cursor, a deleted target counts as not found.
  if (!target || target->deleted) message_not_found();
  auto older = messages_before(session, access.channel.id, target->seq, before);
  bool has_older = static_cast<int>(older.size()) > before;
  if (has_older) older.erase(older.begin());
  auto newer = messages_after(session, access.channel.id, target->seq, after);
  if (static_cast<int>(newer.size()) > after) newer.pop_back();
  auto list = json::array();
  for (auto& m : older) list.push_back(std::move(m));
  list.push_back(message_json(session, target->id));
  for (auto& m : newer) list.push_back(std::move(m));
  return {{"messages", list}, {"hasOlder", has_older}, {"messageId", target->id}};
}

// Loads the message for a change by the caller; gone and deleted messages are not found.
MessageRow changing(store::Session& session, const ChannelAccess& access, const std::string& message_id) {
  auto message = find_message(session, access.channel.id, message_id);
  if (!message || message->deleted) message_not_found();
  return *message;
}

// Only the author may edit, and a blocked author is refused; ManageMessages does not extend to
// edits. The new text goes through the same checks as a send without files, so an edit that
// empties the text is refused.
Reply edit_message(Services& s, RequestContext& ctx) {
  auto content = message_content(ctx);
  bool drop_preview = ctx.optional_bool("suppressLinkPreview") == true;
  auto now = now_text(s);
  json answer;
  std::vector<json> replies;
  std::vector<std::string> audience;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto access = load_channel_access(session, ctx.param("channelId"), ctx.user_id());
    auto message = changing(session, access, ctx.param("messageId"));
    if (message.author_id != ctx.user_id()) forbid();
    access.require_not_blocked(now);
    // The preview is cleared only when suppressLinkPreview is true. Otherwise the stored card
    // stays even though the text changed, since an edit takes no new linkPreview.
    session
        .statement(
            "UPDATE messages SET content = ?2, edited_at = ?3, "
            "link_preview = CASE WHEN ?4 THEN NULL ELSE link_preview END WHERE id = ?1")
        .bind(1, message.id)
        .bind(2, content)
        .bind(3, now)
        .bind(4, drop_preview)
        .run();
    answer = message_json(session, message.id);
    // Up to 100 replies quoting this message are fetched again, so their previews show the new
    // text once the update is pushed.
    replies = replies_to(session, message.id, kRepliesRefreshed);
    audience = user_ids(channel_viewers(session, access.member.server, access.channel));
    tx.commit();
  }
  s.events.to_users(audience, contract::hub_event::MessageUpdated, answer);
  for (const auto& reply : replies) s.events.to_users(audience, contract::hub_event::MessageUpdated, reply);
  return Reply(answer);
}

// A soft delete: the row stays, with deleted_at set and its content, preview and pin cleared, so
// read positions and page cursors that name it still find it. Only the author or a holder of
// ManageMessages may delete.
Reply delete_message(Services& s, RequestContext& ctx) {
  auto now = now_text(s);
  std::string channel_id;
  std::string message_id;
  std::vector<json> replies;
  std::vector<std::string> audience;
  std::vector<std::pair<std::string, json>> counts;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto access = load_channel_access(session, ctx.param("channelId"), ctx.user_id());
    auto message = changing(session, access, ctx.param("messageId"));
    if (message.author_id != ctx.user_id() && !access.can(Permission::ManageMessages)) forbid();
    session
        .statement(
            "UPDATE messages SET deleted_at = ?2, content = '', link_preview = NULL, pinned_at = NULL WHERE id = ?1")
        .bind(1, message.id)
        .bind(2, now)
        .run();
    // Notifications of a deleted message would lead nowhere: withdraw them, and tell the
    // members who still had them unread their new counts.
    std::vector<std::string> unread_by;
    {
      // Who still had an unread notification must be read before the DELETE below; afterwards
      // those rows are gone and these members could not be told their lower counts.
      auto st = session.statement(
          "SELECT DISTINCT user_id FROM notifications WHERE channel_id = ?1 AND message_id = ?2 AND read_at IS NULL");
      st.bind(1, access.channel.id).bind(2, message.id);
      while (st.step()) unread_by.push_back(st.text(0));
    }
    session.statement("DELETE FROM notifications WHERE channel_id = ?1 AND message_id = ?2")
        .bind(1, access.channel.id)
        .bind(2, message.id)
        .run();
    // Counts are taken after the DELETE, so each snapshot already leaves out the withdrawn
    // notifications.
    for (const auto& user : unread_by) counts.emplace_back(user, notification_counts(session, user));
    replies = replies_to(session, message.id, kRepliesRefreshed);
    audience = user_ids(channel_viewers(session, access.member.server, access.channel));
    channel_id = access.channel.id;
    message_id = message.id;
    tx.commit();
  }
  s.events.to_users(audience, contract::hub_event::MessageDeleted, {{"channelId", channel_id}, {"messageId", message_id}});
  for (const auto& reply : replies) s.events.to_users(audience, contract::hub_event::MessageUpdated, reply);
  // Count snapshots go only to the members whose unread notifications were withdrawn, not to the
  // whole channel audience.
  for (const auto& [user, snapshot] : counts) s.events.to_user(user, contract::hub_event::NotificationCountsUpdated, snapshot);
  return Reply::no_content();
}

// The read position only moves forward: a late report of an older message changes nothing.
json update_read_state(Services& s, const RequestContext& ctx) {
  // A deleted message is still accepted here, because only the lookups that check deleted refuse
  // one.
  auto message_id = trim(ctx.optional_string("lastReadMessageId").value_or(""));
  if (message_id.empty()) request_invalid("lastReadMessageId names the message read last.", {{"field", "lastReadMessageId"}});
  auto session = s.db.session();
  store::Transaction tx(session);
  auto access = load_channel_access(session, ctx.param("channelId"), ctx.user_id());
  auto message = find_message(session, access.channel.id, message_id);
  if (!message) message_not_found();
  // The upsert's WHERE leaves the stored row as it is unless the new seq is higher. Reporting seq
  // 40 after 55 keeps 55, and reporting 55 again changes nothing.
  session
      .statement(
          "INSERT INTO channel_read_states (channel_id, user_id, last_read_seq, last_read_message_id, last_read_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (channel_id, user_id) DO UPDATE SET "
          "last_read_seq = excluded.last_read_seq, last_read_message_id = excluded.last_read_message_id, "
          "last_read_at = excluded.last_read_at WHERE excluded.last_read_seq > channel_read_states.last_read_seq")
      .bind(1, access.channel.id)
      .bind(2, ctx.user_id())
      .bind(3, message->seq)
      .bind(4, message->id)
      .bind(5, message->created_at)
      .run();
  // Read back inside the transaction, the answer shows the stored position, which may be newer
  // than the one just reported.
  auto answer = read_state_json(session, access.channel.id, ctx.user_id(), access.joined_at);
  tx.commit();
  return answer;
}

}  // namespace

// The attachment routes are registered on the same router, ahead of the message routes.
void add_message_routes(http::Router& router, Services& s) {
  add_attachment_routes(router, s);
  router.add("GET", "/channels/{channelId}/messages", [&s](RequestContext& ctx) { return Reply(message_page(s, ctx)); });
  router.add("POST", "/channels/{channelId}/messages", [&s](RequestContext& ctx) { return send_message(s, ctx); });
  router.add("GET", "/channels/{channelId}/messages/{messageId}/context",
             [&s](RequestContext& ctx) { return Reply(message_context(s, ctx)); });
  router.add("PATCH", "/channels/{channelId}/messages/{messageId}", [&s](RequestContext& ctx) { return edit_message(s, ctx); });
  router.add("DELETE", "/channels/{channelId}/messages/{messageId}", [&s](RequestContext& ctx) { return delete_message(s, ctx); });
  router.add("PUT", "/channels/{channelId}/read-state", [&s](RequestContext& ctx) { return Reply(update_read_state(s, ctx)); });
  router.add("POST", "/channels/{channelId}/interactions/commands", [&s](RequestContext& ctx) { return run_command(s, ctx); });
}

}  // namespace quorvel::domain

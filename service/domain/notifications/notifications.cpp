/*
 * Stores a user's notifications, lists them, marks them read and serves them over HTTP routes.
 * `kNotificationSelect` joins each notification to its actor, server, channel and conversation,
 * and `read_notification` turns that row into a record. The same reader serves both the list route
 * and the read-back of a freshly stored row, so both give the same shape. `notification_counts`
 * combines the unread total with per-channel tag counts. `mark_read` recomputes those counts
 * inside its transaction and pushes them after commit. `store_notification` instead returns them
 * in a `NotificationDelivery` for `publish_notifications` to send.
 */
#include "domain/notifications/notifications.hpp"

#include "contract/hub_names.hpp"
#include "domain/common/crypto.hpp"
#include "domain/common/json_values.hpp"
#include "domain/servers/server_domain.hpp"

namespace quorvel::domain {

namespace {

using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// The newest notifications a list answers with; older ones still count until read.
constexpr int kListLimit = 200;
// This must stay equal to the figure in the error message `mark_read` gives when the limit is
// passed.
constexpr std::size_t kMaxIdsPerRequest = 500;


constexpr const char* kNotificationSelect =
    "SELECT n.id, n.type, n.actor_id, a.display_name, a.avatar_url, n.friendship_id, n.server_id, s.name, "
    "n.channel_id, c.name, n.message_id, n.conversation_id, n.conversation_message_id, n.title, n.body, "
    "n.created_at, n.read_at, cv.name "
    "FROM notifications n LEFT JOIN users a ON a.id = n.actor_id LEFT JOIN servers s ON s.id = n.server_id "
    "LEFT JOIN channels c ON c.id = n.channel_id LEFT JOIN conversations cv ON cv.id = n.conversation_id ";

// An actor is shown only when both the actor id and the joined display name are present, so a
// missing user row gives a null actor. `isRead` and `readAt` both come from column 16.
json read_notification(store::Statement& st) {
  json actor = nullptr;
  if (!st.is_null(2) && !st.is_null(3)) {
    actor = {{"userId", st.text(2)}, {"displayName", st.text(3)}, {"avatarUrl", text_or_null(st.optional_text(4))}};
  }
  return {
      {"id", st.text(0)},
      {"type", st.text(1)},
      {"actor", actor},
      {"friendshipId", text_or_null(st.optional_text(5))},
      {"serverId", text_or_null(st.optional_text(6))},
      {"serverName", text_or_null(st.optional_text(7))},
      {"channelId", text_or_null(st.optional_text(8))},
      {"channelName", text_or_null(st.optional_text(9))},
      {"messageId", text_or_null(st.optional_text(10))},
      {"conversationId", text_or_null(st.optional_text(11))},
      // A group's current name; direct conversations and unnamed groups have none.
      {"conversationName", text_or_null(st.optional_text(17))},
      {"conversationMessageId", text_or_null(st.optional_text(12))},
      {"title", text_or_null(st.optional_text(13))},
      {"body", text_or_null(st.optional_text(14))},
      {"isRead", !st.is_null(16)},
      {"createdAt", st.text(15)},
      {"readAt", text_or_null(st.optional_text(16))},
  };
}

// Counts every unread notification, including those beyond the `kListLimit` newest that the list
// returns.
std::int64_t unread_total(store::Session& session, const std::string& user_id) {
  auto st = session.statement("SELECT COUNT(*) FROM notifications WHERE user_id = ?1 AND read_at IS NULL");
  st.bind(1, user_id);
  st.step();
  return st.integer(0);
}

// Only `user_tagged` and `role_tagged` notifications that name a channel are counted. Grouping
// ordered by channel id keeps the array order stable between calls.
json channel_tag_counts(store::Session& session, const std::string& user_id) {
  auto st = session.statement(
      "SELECT channel_id, COUNT(*) FROM notifications WHERE user_id = ?1 AND read_at IS NULL AND channel_id IS NOT NULL "
      "AND type IN ('user_tagged', 'role_tagged') GROUP BY channel_id ORDER BY channel_id");
  st.bind(1, user_id);
  auto list = json::array();
  while (st.step()) list.push_back({{"channelId", st.text(0)}, {"count", st.integer(1)}});
  return list;
}

json list_notifications(Services& s, const RequestContext& ctx) {
  auto session = s.db.session();
  auto st = session.statement(std::string(kNotificationSelect) + "WHERE n.user_id = ?1 ORDER BY n.seq DESC LIMIT ?2");
  st.bind(1, ctx.user_id()).bind(2, kListLimit);
  auto list = json::array();
  while (st.step()) list.push_back(read_notification(st));
  return list;
}

[[noreturn]] void read_request_invalid(const std::string& message) {
  throw ApiError(400, "notifications.request_invalid", message);
}

// Exactly one of notificationIds, channelId, conversationId or markAll: true.
Reply mark_read(Services& s, RequestContext& ctx) {
  // Counts how many of the four members are present, so the check rejects none as well as several.
  // Example: a body with `channelId` and `markAll` gives 2 and a 400.
  int given = 0;
  for (const char* member : {"notificationIds", "channelId", "conversationId", "markAll"}) given += ctx.has(member) ? 1 : 0;
  if (given != 1) {
    read_request_invalid("Name exactly one of notificationIds, channelId, conversationId or markAll.");
  }
  // The time is taken once, so every row marked by one request gets the same `read_at`.
  auto now = now_text(s);
  json counts;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    if (ctx.has("notificationIds")) {
      const auto& ids = ctx.optional_array("notificationIds");
      // All ids are validated before any UPDATE runs, so one bad id stops the request before
      // anything is marked.
      if (ids.size() > kMaxIdsPerRequest) read_request_invalid("At most 500 notifications can be marked at once.");
      for (const auto& id : ids) {
        if (!id.is_string()) read_request_invalid("Every notification id must be a string.");
      }
      for (const auto& id : ids) {
        // Ids that are unknown, belong to another user or are already read match no row and are
        // passed over silently. `read_at IS NULL` keeps the first read time.
        session.statement("UPDATE notifications SET read_at = ?3 WHERE user_id = ?1 AND id = ?2 AND read_at IS NULL")
            .bind(1, ctx.user_id())
            .bind(2, id.get<std::string>())
            .bind(3, now)
            .run();
      }
    } else if (auto channel = ctx.optional_string("channelId")) {
      session.statement("UPDATE notifications SET read_at = ?3 WHERE user_id = ?1 AND channel_id = ?2 AND read_at IS NULL")
          .bind(1, ctx.user_id())
          .bind(2, *channel)
          .bind(3, now)
          .run();
    } else if (auto conversation = ctx.optional_string("conversationId")) {
      session
          .statement("UPDATE notifications SET read_at = ?3 WHERE user_id = ?1 AND conversation_id = ?2 AND read_at IS NULL")
          .bind(1, ctx.user_id())
          .bind(2, *conversation)
          .bind(3, now)
          .run();
    } else {
      // `markAll: false` counts as given, so it passed the check above and is rejected here.
      if (ctx.optional_bool("markAll") != true) read_request_invalid("markAll must be true.");
      session.statement("UPDATE notifications SET read_at = ?2 WHERE user_id = ?1 AND read_at IS NULL")
          .bind(1, ctx.user_id())
          .bind(2, now)
          .run();
    }
    // The counts are read inside the same transaction, after the updates, so they already reflect
    // them.
    counts = notification_counts(session, ctx.user_id());
    tx.commit();
  }
  // The user's other open clients keep their badges in step.
  s.events.to_user(ctx.user_id(), contract::hub_event::NotificationCountsUpdated, counts);
  return Reply::no_content();
}

}  // namespace

// Inserts the row under a new UUID, then reads it back through the shared select so the payload
// has the joined names. The returned counts already include the new notification. It publishes
// nothing itself.
NotificationDelivery store_notification(store::Session& session, const NotificationDraft& d, const std::string& now) {
  auto id = new_uuid();
  session
      .statement(
          "INSERT INTO notifications (id, user_id, type, actor_id, server_id, channel_id, message_id, title, body, "
          "created_at, friendship_id, conversation_id, conversation_message_id) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)")
      .bind(1, id)
      .bind(2, d.user_id)
      .bind(3, d.type)
      .bind(4, d.actor_id)
      .bind(5, d.server_id)
      .bind(6, d.channel_id)
      .bind(7, d.message_id)
      .bind(8, d.title)
      .bind(9, d.body)
      .bind(10, now)
      .bind(11, d.friendship_id)
      .bind(12, d.conversation_id)
      .bind(13, d.conversation_message_id)
      .run();
  auto st = session.statement(std::string(kNotificationSelect) + "WHERE n.id = ?1");
  st.bind(1, id);
  // The row was inserted just above in this same session, so the step result is not checked.
  st.step();
  auto payload = read_notification(st);
  return {d.user_id, std::move(payload), notification_counts(session, d.user_id)};
}

json notification_counts(store::Session& session, const std::string& user_id) {
  return {{"unreadCount", unread_total(session, user_id)}, {"channelTagCounts", channel_tag_counts(session, user_id)}};
}

// For each delivery, the notification itself is sent first and then that user's updated counts.
void publish_notifications(Services& services, const std::vector<NotificationDelivery>& deliveries) {
  for (const auto& d : deliveries) {
    services.events.to_user(d.user_id, contract::hub_event::NotificationCreated, d.payload);
    services.events.to_user(d.user_id, contract::hub_event::NotificationCountsUpdated, d.counts);
  }
}

void add_notification_routes(http::Router& router, Services& s) {
  router.add("GET", "/notifications", [&s](RequestContext& ctx) { return Reply(list_notifications(s, ctx)); });
  // A lighter route that returns only the unread total, without the per-channel tag counts.
  router.add("GET", "/notifications/unread-count", [&s](RequestContext& ctx) {
    auto session = s.db.session();
    return Reply(json{{"unreadCount", unread_total(session, ctx.user_id())}});
  });
  router.add("GET", "/notifications/channel-tag-counts", [&s](RequestContext& ctx) {
    auto session = s.db.session();
    return Reply(channel_tag_counts(session, ctx.user_id()));
  });
  router.add("POST", "/notifications/read", [&s](RequestContext& ctx) { return mark_read(s, ctx); });
}

}  // namespace quorvel::domain

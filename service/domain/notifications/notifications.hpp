#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/services.hpp"
#include "http/router.hpp"
#include "store/database.hpp"

namespace quorvel::domain {

// Raw notification types the client maps to its kinds.
inline constexpr const char* kUserTagged = "user_tagged";
inline constexpr const char* kRoleTagged = "role_tagged";
inline constexpr const char* kReplyReceived = "reply_received";
inline constexpr const char* kFriendRequestReceived = "friend_request_received";
inline constexpr const char* kFriendRequestAccepted = "friend_request_accepted";
inline constexpr const char* kConversationMessageReceived = "conversation_message_received";
inline constexpr const char* kConversationMemberAdded = "conversation_member_added";
inline constexpr const char* kConversationVoicePing = "conversation_voice_ping";

struct NotificationDraft {
  std::string user_id;  // who receives it
  std::string type;
  std::optional<std::string> actor_id;
  std::optional<std::string> friendship_id;
  std::optional<std::string> server_id;
  std::optional<std::string> channel_id;
  std::optional<std::string> message_id;
  std::optional<std::string> conversation_id;
  std::optional<std::string> conversation_message_id;
  std::optional<std::string> title;
  std::optional<std::string> body;
};

// A stored notification on its way to its user: the NotificationPayload and the user's counts
// after it, both read inside the transaction that stored it and sent after the commit.
struct NotificationDelivery {
  std::string user_id;
  nlohmann::json payload;
  nlohmann::json counts;
};

NotificationDelivery store_notification(store::Session& session, const NotificationDraft& draft, const std::string& now);

// {unreadCount, channelTagCounts}: the unread total and the unread mentions per channel (a list
// of {channelId, count}, only counts above 0).
nlohmann::json notification_counts(store::Session& session, const std::string& user_id);

// `NotificationCreated` then `NotificationCountsUpdated` to each receiving user. Call after the
// database session is released.
void publish_notifications(Services& services, const std::vector<NotificationDelivery>& deliveries);

// GET /notifications, /notifications/unread-count, /notifications/channel-tag-counts and
// POST /notifications/read.
void add_notification_routes(http::Router& router, Services& services);

}  // namespace quorvel::domain

#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/notifications/notifications.hpp"
#include "domain/services.hpp"
#include "domain/friends/relationships.hpp"
#include "hub/presence.hpp"
#include "store/database.hpp"

namespace quorvel::domain {

// The public side of a user account, as friends, requests, search and profiles show it.
struct UserRow {
  std::string id;
  std::string username;
  std::string display_name;
  std::optional<std::string> avatar_url;
  std::string status;  // the stored preference; others see `Presence::shown_status` of it
  bool is_bot = false;
};

// The SELECT list `read_user_row` reads, over `users`.
extern const char* const kUserRowSelect;
UserRow read_user_row(store::Statement& row);
std::optional<UserRow> find_user_row(store::Session& session, const std::string& user_id);

// {userId, username, displayName, avatarUrl, status}; status as others see it.
nlohmann::json user_summary_json(const UserRow& user, const hub::Presence& presence);
// Friend: the summary with directConversationId (the pair's direct conversation, if any) and
// friendsSince.
nlohmann::json friend_json(const UserRow& other, const FriendshipRow& row, const hub::Presence& presence,
                           const std::optional<std::string>& direct_conversation_id);
// FriendRequest: {friendshipId, createdAt, user}.
nlohmann::json friend_request_json(const UserRow& other, const FriendshipRow& row, const hub::Presence& presence);
// BlockedUser: {userId, username, displayName, avatarUrl, blockedAt}.
nlohmann::json blocked_user_json(const UserRow& other, const std::string& blocked_at);

// Events gathered inside a transaction and sent once it is committed and the session released
// (the hub's audience hooks read the database themselves).
struct Announcements {
  struct Event {
    std::string user_id;
    std::string name;
    nlohmann::json payload;
  };
  std::vector<Event> events;
  std::vector<NotificationDelivery> notifications;

  void to(const std::string& user_id, const char* name, nlohmann::json payload) {
    events.push_back({user_id, name, std::move(payload)});
  }
  // The same event to both users, each payload naming the other one as `userId`.
  void pair(const std::string& a, const std::string& b, const char* name, const nlohmann::json& payload) {
    auto for_a = payload;
    for_a["userId"] = b;
    auto for_b = payload;
    for_b["userId"] = a;
    to(a, name, std::move(for_a));
    to(b, name, std::move(for_b));
  }
  void send(Services& services) const {
    for (const auto& event : events) services.events.to_user(event.user_id, event.name, event.payload);
    publish_notifications(services, notifications);
  }
};

}  // namespace quorvel::domain

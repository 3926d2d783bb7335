/*
 * Answers whether a user is connected from `users_`, and publishes a presence change only when the
 * shown status differs from the last one announced.
 */
#include "hub/hub.hpp"

#include "contract/hub_names.hpp"
#include "domain/accounts/accounts.hpp"
#include "http/request_log.hpp"

namespace quorvel::hub {

using nlohmann::json;

bool Hub::connected(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  return users_.contains(user_id);
}

void Hub::announce(const std::string& user_id) {
  try {
    // Holding `presence_mutex_` across the read and the publish keeps concurrent announcements for
    // a user in order.
    std::lock_guard order(presence_mutex_);
    std::optional<domain::Account> account;
    {
      auto session = db_.session();
      account = domain::find_account_by_id(session, user_id);
    }
    std::string shown = account && connected(user_id) ? account->status : std::string("offline");
    auto last = announced_.find(user_id);
    if (shown == (last == announced_.end() ? "offline" : last->second)) return;
    // Reaching here with "offline" means the user was listed, so `last` is a valid entry to erase.
    // For example, a user announced as "online" who disconnects is erased and published as
    // offline; a repeat call then returns early.
    if (shown == "offline") {
      announced_.erase(last);
    } else {
      announced_[user_id] = shown;
    }
    json presence{{"userId", user_id}, {"status", shown}};
    to_servers_of(user_id, contract::hub_event::PresenceChanged, presence);
    to_friends_of(user_id, contract::hub_event::FriendPresenceChanged, presence);
  } catch (const std::exception& error) {
    // The change that led here is already stored; clients catch up from the records they load.
    http::log_error("presence announcement for user " + user_id + " failed: " + error.what());
  }
}

}  // namespace quorvel::hub

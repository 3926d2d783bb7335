/*
 * Implements the hub's publishing calls. Each call resolves its audience to connections through
 * the registry lookups and the access hooks, then passes them to deliver. The lookups copy handles
 * out under the hub's lock, so the frame is built and queued only after the lock is released.
 * Repeats are removed before deliver: to_users dedups ids, members_of_groups skips repeats across
 * groups, and to_audience_of merges by connection pointer.
 */
#include "hub/hub.hpp"

#include <algorithm>
#include <unordered_set>

#include "contract/hub_names.hpp"
#include "hub/access_calls.hpp"
#include "hub/connection.hpp"
#include "hub/protocol.hpp"

namespace quorvel::hub {

using nlohmann::json;

// Builds the frame once and queues it on every target; runs outside the hub's lock so that a
// slow socket never holds up publishing or other connections.
void Hub::deliver(const std::vector<Connection>& targets, const std::string& event, const json& payload) {
  if (targets.empty()) return;
  // Shared and const so every queue holds the same bytes; the payload is serialized once however
  // many connections receive it.
  auto frame = std::make_shared<const std::string>(invocation_frame(event, payload));
  for (const auto& target : targets) {
    if (target->handshaken()) target->send(frame);
  }
}

void Hub::to_group(const std::string& group, const std::string& event, const json& payload,
                   const std::string& except_user_id) {
  deliver(members_of_groups({group}, except_user_id), event, payload);
}

void Hub::to_users(const std::vector<std::string>& user_ids, const std::string& event, const json& payload) {
  // Sorted and uniqued so a user listed twice, e.g. {a, b, a} becoming {a, b}, gets each event
  // once per connection.
  std::vector<std::string> unique = user_ids;
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  deliver(connections_of(unique), event, payload);
}

void Hub::to_servers_of(const std::string& user_id, const std::string& event, const json& payload) {
  std::vector<std::string> groups;
  for (const auto& server : related(access_.servers_of, user_id)) groups.push_back(server_group(server));
  deliver(members_of_groups(groups, {}), event, payload);
}

void Hub::to_friends_of(const std::string& user_id, const std::string& event, const json& payload) {
  to_users(related(access_.friends_of, user_id), event, payload);
}

void Hub::to_audience_of(const std::string& user_id, const std::string& event, const json& payload) {
  std::vector<std::string> groups;
  for (const auto& server : related(access_.servers_of, user_id)) groups.push_back(server_group(server));
  auto users = related(access_.friends_of, user_id);
  users.push_back(user_id);
  auto targets = members_of_groups(groups, {});
  auto direct = connections_of(users);
  // Group targets are already distinct, so only the direct ones are checked against them; a direct
  // connection may also sit in one of the server groups.
  std::unordered_set<HubConnection*> seen;
  for (const auto& target : targets) seen.insert(target.get());
  for (auto& target : direct) {
    if (seen.insert(target.get()).second) targets.push_back(std::move(target));
  }
  deliver(targets, event, payload);
}

void Hub::revoke_user(const std::string& user_id) {
  auto targets = connections_of({user_id});
  if (targets.empty()) return;
  auto frame = std::make_shared<const std::string>(invocation_frame(contract::hub_event::PlatformAccessRevoked, json::object()));
  for (const auto& target : targets) {
    if (target->handshaken()) target->send(frame);
    // Every connection of the user is closed, including ones not yet handshaken that never got the
    // event.
    target->close_with("This account is restricted platform-wide.");
  }
}

}  // namespace quorvel::hub

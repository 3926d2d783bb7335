#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "contract/hub_names.hpp"

namespace quorvel::domain {

// Where the server domain announces its changes. The realtime hub fills the two outlets when it
// starts; until then (and in tests that do not listen) announcements go nowhere. Handlers call
// these after their transaction has committed, so a client that reloads on the event reads the
// new state.
class ServerEvents {
 public:
  using GroupOutlet = std::function<void(const std::string& group, const std::string& event, const nlohmann::json& payload)>;
  using UserOutlet = std::function<void(const std::string& user_id, const std::string& event, const nlohmann::json& payload)>;

  void connect(GroupOutlet to_group, UserOutlet to_user) {
    to_group_ = std::move(to_group);
    to_user_ = std::move(to_user);
  }

  // Name, channels and categories, roles, members: everyone watching the server reloads it.
  void server_updated(const std::string& server_id) const { to_server(server_id, contract::hub_event::ServerUpdated); }
  void layout_changed(const std::string& server_id) const { to_server(server_id, contract::hub_event::ChannelLayoutChanged); }
  void roles_changed(const std::string& server_id) const { to_server(server_id, contract::hub_event::ServerRolesChanged); }
  void members_changed(const std::string& server_id) const { to_server(server_id, contract::hub_event::ServerMembersChanged); }

  // The server is gone for these users (deleted, or they left). Sent to each user rather than to
  // the server's group, because a member who never opened the server is not in that group.
  void server_removed(const std::string& server_id, const std::vector<std::string>& user_ids) const {
    if (!to_user_) return;
    for (const auto& user : user_ids) to_user_(user, contract::hub_event::ServerRemoved, {{"serverId", server_id}});
  }

  // Membership of these users ended (they left, or the server is gone): features holding
  // something for members (such as a place in a voice room) let go of it. Runs on the request's
  // thread with no database session held.
  using MembershipOutlet = std::function<void(const std::string& server_id, const std::vector<std::string>& user_ids)>;
  void on_membership_ended(MembershipOutlet outlet) { membership_ended_ = std::move(outlet); }
  void membership_ended(const std::string& server_id, const std::vector<std::string>& user_ids) const {
    if (membership_ended_ && !user_ids.empty()) membership_ended_(server_id, user_ids);
  }

  static std::string server_group(std::string_view server_id) { return "server:" + std::string(server_id); }

 private:
  void to_server(const std::string& server_id, const char* event) const {
    if (to_group_) to_group_(server_group(server_id), event, {{"serverId", server_id}});
  }

  GroupOutlet to_group_;
  UserOutlet to_user_;
  MembershipOutlet membership_ended_;
};

}  // namespace quorvel::domain

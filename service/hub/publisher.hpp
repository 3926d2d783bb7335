#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::hub {

// Group names used by the hub. A client joins these through the hub methods; domain code
// publishes to them.
inline std::string server_group(std::string_view server_id) { return "server:" + std::string(server_id); }
inline std::string channel_group(std::string_view channel_id) { return "channel:" + std::string(channel_id); }
inline std::string conversation_group(std::string_view conversation_id) {
  return "conversation:" + std::string(conversation_id);
}

// How domain code pushes events to connected clients. Every call is cheap for the caller: the
// frame is built once and queued on each receiving connection; nothing waits for the network.
// Events go only to connections that finished the protocol handshake. Safe from any thread.
class Publisher {
 public:
  virtual ~Publisher() = default;

  // To every connection in `group` (see the group names above), except the connections of
  // `except_user_id` when it is not empty.
  virtual void to_group(const std::string& group, const std::string& event, const nlohmann::json& payload,
                        const std::string& except_user_id = {}) = 0;
  // To every connection of each listed user.
  virtual void to_users(const std::vector<std::string>& user_ids, const std::string& event,
                        const nlohmann::json& payload) = 0;
  void to_user(const std::string& user_id, const std::string& event, const nlohmann::json& payload) {
    to_users({user_id}, event, payload);
  }
  // To every server group of the servers the user is a member of (GroupAccess::servers_of);
  // a connection in several of them gets the event once.
  virtual void to_servers_of(const std::string& user_id, const std::string& event, const nlohmann::json& payload) = 0;
  // To every connection of the user's friends (GroupAccess::friends_of).
  virtual void to_friends_of(const std::string& user_id, const std::string& event, const nlohmann::json& payload) = 0;
  // To everyone who sees this user: the user's own connections, the user's friends and the
  // servers the user is a member of. Each connection gets the event once.
  virtual void to_audience_of(const std::string& user_id, const std::string& event, const nlohmann::json& payload) = 0;
  // Sends `PlatformAccessRevoked` to every connection of the user and closes them.
  virtual void revoke_user(const std::string& user_id) = 0;
  // Checks every group the users' connections are in against the access hooks again and takes
  // each connection out of the groups its user may no longer join. Call it whenever membership,
  // roles, permission rules or bans change (after the change is committed and the database
  // session released, since the hooks read the database), before announcing the change.
  virtual void recheck_groups(const std::vector<std::string>& user_ids) = 0;
};

// Who may join which group, and who sees whom. Each feature fills its own hooks when it lands
// (servers and channels, conversations, friends); a hook left empty refuses every id, so a
// group nobody can prove access to is never joinable. Hooks may run on network threads at
// the same time and must not block for long (a short database read is fine).
struct GroupAccess {
  using Check = std::function<bool(const std::string& user_id, const std::string& id)>;
  using Related = std::function<std::vector<std::string>(const std::string& user_id)>;

  // The user is a member of the server.
  Check server;
  // The user may read the text channel.
  Check channel;
  // The user is a member of the conversation.
  Check conversation;
  // The ids of the servers the user is a member of.
  Related servers_of;
  // The user ids of the user's friends.
  Related friends_of;
};

}  // namespace quorvel::hub

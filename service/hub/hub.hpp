#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "http/router.hpp"
#include "http/server.hpp"
#include "hub/options.hpp"
#include "hub/presence.hpp"
#include "hub/publisher.hpp"
#include "store/database.hpp"

namespace quorvel::hub {

class HubConnection;

// The realtime hub at /hubs/chat: negotiation, the JSON hub protocol on WebSocket connections,
// groups per server, channel and conversation, the publishing path domain code uses, and who
// is connected (presence). Its parts live in one file each: negotiation.cpp (negotiate and
// upgrade), registry.cpp (connections and groups), dispatch.cpp (records and hub methods),
// publishing.cpp, presence.cpp, keep_alive.cpp (pings, time-outs, restrictions) and
// lifecycle.cpp; connection.hpp is one client's socket.
class Hub : public Publisher, public Presence, public std::enable_shared_from_this<Hub> {
 public:
  Hub(store::Database& db, http::Authenticator authenticate, GroupAccess& access, HubOptions options = {});
  ~Hub() override;
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  // Adds the negotiate endpoint ("/chat/negotiate") to a route table mounted at "/hubs".
  void add_routes(http::Router& router);
  // Decides a WebSocket upgrade on /hubs/chat: a socket handler for a signed-in caller, or the
  // HTTP refusal.
  http::UpgradeDecision upgrade(const http::Request& request);

  // The keep-alive and restriction thread.
  void start();
  // Stops the thread and closes every connection. Safe to call twice.
  void stop();

  void to_group(const std::string& group, const std::string& event, const nlohmann::json& payload,
                const std::string& except_user_id = {}) override;
  void to_users(const std::vector<std::string>& user_ids, const std::string& event, const nlohmann::json& payload) override;
  void to_servers_of(const std::string& user_id, const std::string& event, const nlohmann::json& payload) override;
  void to_friends_of(const std::string& user_id, const std::string& event, const nlohmann::json& payload) override;
  void to_audience_of(const std::string& user_id, const std::string& event, const nlohmann::json& payload) override;
  void revoke_user(const std::string& user_id) override;
  void recheck_groups(const std::vector<std::string>& user_ids) override;

  bool connected(const std::string& user_id) const override;
  void announce(const std::string& user_id) override;

  // Runs one keep-alive pass now (pings, timeouts); tests call it instead of waiting.
  void keep_alive_pass();
  // Checks every connected account for a restriction now.
  void restriction_pass();
  std::size_t connection_count() const;

 private:
  friend class HubConnection;
  using Connection = std::shared_ptr<HubConnection>;

  struct Negotiation {
    std::string user_id;
    std::string connection_id;
    std::chrono::steady_clock::time_point expires;
  };

  void opened(const Connection& connection);
  void closed(const Connection& connection);
  void handle_record(const Connection& connection, const std::string& record);
  void invoke(const Connection& connection, const std::string& target, const nlohmann::json& arguments,
              const std::optional<std::string>& invocation_id);
  bool may_join(const std::string& user_id, const std::string& group) const;
  bool join_if_allowed(const Connection& connection, const std::string& group);
  void leave(const Connection& connection, const std::string& group);
  void send_typing(const Connection& connection, const std::string& scope_id, bool conversation);
  void deliver(const std::vector<Connection>& targets, const std::string& event, const nlohmann::json& payload);
  std::vector<Connection> members_of_groups(const std::vector<std::string>& groups, const std::string& except_user_id) const;
  std::vector<Connection> connections_of(const std::vector<std::string>& user_ids) const;
  void run_timer();

  store::Database& db_;
  http::Authenticator authenticate_;
  GroupAccess& access_;
  HubOptions options_;

  mutable std::mutex mutex_;
  std::unordered_set<Connection> connections_;
  std::unordered_map<std::string, std::unordered_set<Connection>> groups_;
  std::unordered_map<std::string, std::unordered_set<Connection>> users_;
  std::map<std::string, Negotiation> negotiations_;
  // Counts the re-checks of group access; guarded by `mutex_`. A join whose check overlapped one
  // checks again, so a check that read the database before a change cannot add the connection
  // after the re-check that followed the change.
  std::uint64_t access_epoch_ = 0;

  // Orders presence announcements, so the last one published always tells the latest state.
  // Taken before a database session, never while holding `mutex_`.
  std::mutex presence_mutex_;
  // The status last published for each user shown as other than offline; guarded by
  // `presence_mutex_`. Users not listed were last shown (or never stopped being) offline.
  std::unordered_map<std::string, std::string> announced_;
  std::atomic<bool> shutting_down_{false};

  std::mutex timer_mutex_;
  std::condition_variable timer_wake_;
  bool stopping_ = false;
  std::thread timer_;
};

}  // namespace quorvel::hub

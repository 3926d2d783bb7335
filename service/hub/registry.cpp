/*
 * Keeps the hub's registry of live connections, indexed by user and by group under mutex_. opened
 * and closed maintain both indexes; join_if_allowed and recheck_groups decide membership through
 * the access hooks, which run with the lock released. access_epoch_ links them: a recheck bumps
 * it, and a join whose hook answered under an older epoch asks again, so a join racing a recheck
 * cannot keep a group the recheck would remove. Lookups copy handles out for use after the lock is
 * released.
 */
#include "hub/hub.hpp"

#include <map>

#include "hub/access_calls.hpp"
#include "hub/connection.hpp"

namespace quorvel::hub {

using nlohmann::json;

void Hub::opened(const Connection& connection) {
  std::lock_guard lock(mutex_);
  connections_.insert(connection);
  users_[connection->user_id()].insert(connection);
}

// Runs once the connection is closing (its socket may still be finishing); a second call for
// the same connection finds nothing to do.
void Hub::closed(const Connection& connection) {
  bool was_last = false;
  {
    std::lock_guard lock(mutex_);
    // Returns early when the connection is already gone, so a repeated close neither touches the
    // indexes nor announces twice.
    if (connections_.erase(connection) == 0) return;
    for (const auto& group : connection->groups) {
      auto found = groups_.find(group);
      if (found == groups_.end()) continue;
      found->second.erase(connection);
      // Emptied groups and users are erased so the maps do not keep keys for every group or user
      // ever seen.
      if (found->second.empty()) groups_.erase(found);
    }
    connection->groups.clear();
    if (auto found = users_.find(connection->user_id()); found != users_.end()) {
      found->second.erase(connection);
      if (found->second.empty()) {
        users_.erase(found);
        // Set only when the user's last connection goes; announce then runs once, after the lock
        // is released.
        was_last = true;
      }
    }
  }
  // On shutdown every connection goes at once; nobody is left to tell.
  if (was_last && !shutting_down_) announce(connection->user_id());
}

bool Hub::may_join(const std::string& user_id, const std::string& group) const {
  // Names are kind:id as built by server_group and its siblings; "channel:42" asks access_.channel
  // about id "42", while a name without a colon or of another kind is refused.
  auto colon = group.find(':');
  if (colon == std::string::npos) return false;
  auto kind = std::string_view(group).substr(0, colon);
  auto id = group.substr(colon + 1);
  if (kind == "server") return allowed(access_.server, user_id, id);
  if (kind == "channel") return allowed(access_.channel, user_id, id);
  if (kind == "conversation") return allowed(access_.conversation, user_id, id);
  return false;
}

bool Hub::join_if_allowed(const Connection& connection, const std::string& group) {
  while (true) {
    std::uint64_t epoch;
    {
      std::lock_guard lock(mutex_);
      epoch = access_epoch_;
    }
    if (!may_join(connection->user_id(), group)) return false;
    std::lock_guard lock(mutex_);
    // A recheck ran while the hook was answering, so the verdict may predate the change; ask
    // again.
    if (access_epoch_ != epoch) continue;
    // A connection that is already gone must not be left behind in a group.
    if (!connections_.contains(connection)) return true;
    connection->groups.insert(group);
    groups_[group].insert(connection);
    return true;
  }
}

void Hub::recheck_groups(const std::vector<std::string>& user_ids) {
  std::vector<std::pair<Connection, std::vector<std::string>>> memberships;
  {
    std::lock_guard lock(mutex_);
    // Bumped before the snapshot so a join still waiting on a hook retries under the new rules.
    ++access_epoch_;
    for (const auto& user : user_ids) {
      auto found = users_.find(user);
      if (found == users_.end()) continue;
      for (const auto& connection : found->second) {
        memberships.emplace_back(connection, std::vector<std::string>(connection->groups.begin(), connection->groups.end()));
      }
    }
  }
  // The hooks read the database: ask once per user and group, outside the lock.
  std::map<std::pair<std::string, std::string>, bool> verdicts;
  for (const auto& [connection, groups] : memberships) {
    for (const auto& group : groups) {
      auto key = std::make_pair(connection->user_id(), group);
      auto verdict = verdicts.find(key);
      if (verdict == verdicts.end()) verdict = verdicts.emplace(key, may_join(key.first, group)).first;
      // leave takes the lock once per group; for a connection closed meanwhile it finds the groups
      // already cleared.
      if (!verdict->second) leave(connection, group);
    }
  }
}

void Hub::leave(const Connection& connection, const std::string& group) {
  std::lock_guard lock(mutex_);
  connection->groups.erase(group);
  auto found = groups_.find(group);
  if (found == groups_.end()) return;
  found->second.erase(connection);
  if (found->second.empty()) groups_.erase(found);
}

std::vector<Hub::Connection> Hub::members_of_groups(const std::vector<std::string>& groups,
                                                    const std::string& except_user_id) const {
  std::vector<Connection> targets;
  std::lock_guard lock(mutex_);
  std::unordered_set<HubConnection*> seen;
  for (const auto& group : groups) {
    auto found = groups_.find(group);
    if (found == groups_.end()) continue;
    targets.reserve(targets.size() + found->second.size());
    for (const auto& member : found->second) {
      if (!except_user_id.empty() && member->user_id() == except_user_id) continue;
      // With a single group the set members are already distinct, so seen is only filled when
      // groups are merged.
      if (groups.size() > 1 && !seen.insert(member.get()).second) continue;
      targets.push_back(member);
    }
  }
  return targets;
}

std::vector<Hub::Connection> Hub::connections_of(const std::vector<std::string>& user_ids) const {
  std::vector<Connection> targets;
  std::lock_guard lock(mutex_);
  for (const auto& user : user_ids) {
    auto found = users_.find(user);
    if (found == users_.end()) continue;
    targets.insert(targets.end(), found->second.begin(), found->second.end());
  }
  return targets;
}

std::size_t Hub::connection_count() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

}  // namespace quorvel::hub

/*
 * Keeps, for each channel id, the users in it in joining order, in one map guarded by one mutex.
 * Every method holds the lock for its whole run, so the changes it returns describe one consistent
 * step. add and remove report whether anything changed; clear and replace return the joins and
 * departures they cause. No channel is ever left in the map with an empty user list.
 */
#include "domain/voice/occupancy.hpp"

#include <algorithm>

namespace quorvel::domain::voice {

namespace {

// A linear scan used as the duplicate check, so a user appears at most once in a channel's list.
bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool Occupancy::add(const std::string& channel_id, const std::string& user_id) {
  std::lock_guard lock(mutex_);
  auto& users = rooms_[channel_id];
  if (contains(users, user_id)) return false;
  users.push_back(user_id);
  return true;
}

bool Occupancy::remove(const std::string& channel_id, const std::string& user_id) {
  std::lock_guard lock(mutex_);
  auto room = rooms_.find(channel_id);
  if (room == rooms_.end()) return false;
  auto& users = room->second;
  auto at = std::find(users.begin(), users.end(), user_id);
  if (at == users.end()) return false;
  users.erase(at);
  // Dropping the emptied channel keeps the rule that the map holds no empty lists, so channels_of
  // and replace only ever see occupied channels.
  if (users.empty()) rooms_.erase(room);
  return true;
}

std::vector<Occupancy::Change> Occupancy::clear(const std::string& channel_id) {
  std::lock_guard lock(mutex_);
  std::vector<Change> changes;
  auto room = rooms_.find(channel_id);
  if (room == rooms_.end()) return changes;
  for (const auto& user : room->second) changes.push_back({channel_id, user, false});
  rooms_.erase(room);
  return changes;
}

std::vector<Occupancy::Change> Occupancy::replace(const Rooms& rooms) {
  std::lock_guard lock(mutex_);
  std::vector<Change> changes;
  // Departures are computed first, against the old state. A channel missing from `rooms` counts
  // all its users as left.
  for (const auto& [channel, users] : rooms_) {
    auto now = rooms.find(channel);
    for (const auto& user : users) {
      if (now == rooms.end() || !contains(now->second, user)) changes.push_back({channel, user, false});
    }
  }
  // Joins come second. For example, old {a: [u1, u2]} and new {a: [u2, u3]} give (a, u1, left) and
  // then (a, u3, joined).
  for (const auto& [channel, users] : rooms) {
    auto before = rooms_.find(channel);
    for (const auto& user : users) {
      if (before == rooms_.end() || !contains(before->second, user)) changes.push_back({channel, user, true});
    }
  }
  rooms_.clear();
  // The rebuild skips empty lists and repeated users and keeps first-seen order, so the map rules
  // hold whatever `rooms` contains.
  for (const auto& [channel, users] : rooms) {
    if (users.empty()) continue;
    auto& kept = rooms_[channel];
    for (const auto& user : users) {
      if (!contains(kept, user)) kept.push_back(user);
    }
  }
  return changes;
}

std::vector<std::string> Occupancy::occupants(const std::string& channel_id) const {
  std::lock_guard lock(mutex_);
  auto room = rooms_.find(channel_id);
  // The copy is made while the lock is held, so callers can read the result without the lock.
  return room == rooms_.end() ? std::vector<std::string>{} : room->second;
}

std::vector<std::string> Occupancy::channels_of(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> channels;
  for (const auto& [channel, users] : rooms_) {
    if (contains(users, user_id)) channels.push_back(channel);
  }
  return channels;
}

}  // namespace quorvel::domain::voice

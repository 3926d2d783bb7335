#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel::domain::voice {

// Who is in which voice channel, as LiveKit last told us. Held in memory only: after a restart
// the service asks LiveKit again. Safe from any thread.
class Occupancy {
 public:
  struct Change {
    std::string channel_id;
    std::string user_id;
    bool joined = false;
    bool operator==(const Change&) const = default;
  };
  using Rooms = std::map<std::string, std::vector<std::string>>;  // channel id -> users in joining order

  // True when it changed anything.
  bool add(const std::string& channel_id, const std::string& user_id);
  bool remove(const std::string& channel_id, const std::string& user_id);
  // Empties one channel; gives who left.
  std::vector<Change> clear(const std::string& channel_id);
  // Takes `rooms` as the whole truth; gives the differences, departures first.
  std::vector<Change> replace(const Rooms& rooms);

  std::vector<std::string> occupants(const std::string& channel_id) const;
  std::vector<std::string> channels_of(const std::string& user_id) const;

 private:
  mutable std::mutex mutex_;
  Rooms rooms_;
};

}  // namespace quorvel::domain::voice

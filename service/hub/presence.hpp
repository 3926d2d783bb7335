#pragma once

#include <string>

namespace quorvel::hub {

// What other people see of a user's presence. A user's chosen status (`users.status`) is a
// preference: it shows only while the user has an open realtime connection, and everyone else
// sees `offline` otherwise. The preference itself stays stored, so it is there again when the
// user reconnects. Safe from any thread, also while holding a database session: answering
// `connected` takes only the hub's connection lock.
class Presence {
 public:
  virtual ~Presence() = default;

  // Whether the user has at least one open realtime connection.
  virtual bool connected(const std::string& user_id) const = 0;

  // The status another user is shown, given the stored preference.
  std::string shown_status(const std::string& user_id, const std::string& stored) const {
    return connected(user_id) ? stored : std::string("offline");
  }

  // Publishes the status the user is shown now (`PresenceChanged` to the servers the user is
  // a member of, `FriendPresenceChanged` to the user's friends) when it differs from the last
  // one published. Reads the database: call it after the session is released.
  virtual void announce(const std::string& user_id) = 0;
};

}  // namespace quorvel::hub

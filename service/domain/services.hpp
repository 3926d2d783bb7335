#pragma once

#include <chrono>

#include "domain/accounts/access_tokens.hpp"
#include "domain/common/clock.hpp"
#include "hub/presence.hpp"
#include "hub/publisher.hpp"
#include "store/database.hpp"

namespace quorvel::domain::storage {
class ObjectStore;
}

namespace quorvel::domain {

struct Lifetimes {
  std::chrono::seconds access_token{900};
  std::chrono::seconds refresh_token{std::chrono::hours(24 * 30)};
  std::chrono::seconds handoff_code{120};
};

// What the route handlers share. Owned by the application; handlers hold a reference.
struct Services {
  store::Database& db;
  const AccessTokens& tokens;
  Lifetimes lifetimes;
  Clock clock;
  // Pushes events to connected clients through the realtime hub.
  hub::Publisher& events;
  // Who may join which hub group; features fill their hooks when they register.
  hub::GroupAccess& groups;
  // Who is connected: other users' records show a status through `presence.shown_status`.
  hub::Presence& presence;
  // Where uploaded files live; null where no store is set up (uploads then answer 503).
  storage::ObjectStore* storage = nullptr;
};

}  // namespace quorvel::domain

/*
 * Builds the hub and shuts it down: stop first ends the timer thread, then closes every connection
 * from a copy of the set taken under `mutex_`.
 */
#include "hub/hub.hpp"

#include "hub/connection.hpp"

namespace quorvel::hub {

Hub::Hub(store::Database& db, http::Authenticator authenticate, GroupAccess& access, HubOptions options)
    : db_(db), authenticate_(std::move(authenticate)), access_(access), options_(options) {}

Hub::~Hub() { stop(); }

void Hub::stop() {
  shutting_down_ = true;
  {
    std::lock_guard lock(timer_mutex_);
    stopping_ = true;
  }
  timer_wake_.notify_all();
  // The join is skipped when stop runs on the timer thread itself, since a thread cannot join
  // itself.
  if (timer_.joinable() && timer_.get_id() != std::this_thread::get_id()) timer_.join();
  std::vector<Connection> all;
  {
    std::lock_guard lock(mutex_);
    all.assign(connections_.begin(), connections_.end());
  }
  for (const auto& connection : all) connection->close_with("The service is shutting down.", true);
}

}  // namespace quorvel::hub

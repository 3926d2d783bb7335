/*
 * Runs the hub's background timer: one thread sleeps until the earlier of the keep-alive and
 * restriction-check deadlines, then runs whichever passes are due. The keep-alive pass closes
 * connections that never finished the handshake or went silent, and pings the others. The
 * restriction pass revokes users whose account is gone or restricted. Both passes copy what they
 * need under `mutex_` and then work on the copy, so neither sends to a connection nor reads the
 * database while holding that lock.
 */
#include "hub/hub.hpp"

#include "domain/accounts/accounts.hpp"
#include "http/request_log.hpp"
#include "hub/connection.hpp"
#include "hub/protocol.hpp"

namespace quorvel::hub {

using SteadyClock = std::chrono::steady_clock;

void Hub::keep_alive_pass() {
  std::vector<Connection> all;
  {
    std::lock_guard lock(mutex_);
    all.assign(connections_.begin(), connections_.end());
  }
  // The frame is built once per pass and shared by every send.
  auto ping = std::make_shared<const std::string>(ping_frame());
  auto now = steady_now_ms();
  for (const auto& connection : all) {
    if (!connection->handshaken()) {
      // Times are in milliseconds. With the default 15000 ms limit, a connection opened at 1000
      // and still not handshaken at 16000 is closed.
      if (now - connection->opened_at() >= options_.handshake_timeout.count()) {
        connection->close_with("The handshake did not arrive in time.");
      }
      continue;
    }
    if (now - connection->last_seen() >= options_.client_timeout.count()) {
      connection->close_with("Server timeout elapsed without receiving a message from the client.", true);
      continue;
    }
    connection->send(ping);
  }
}

void Hub::restriction_pass() {
  std::vector<std::string> users;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : users_) users.push_back(entry.first);
  }
  std::vector<std::string> revoked;
  {
    auto session = db_.session();
    for (const auto& user : users) {
      auto account = domain::find_account_by_id(session, user);
      // A missing account counts like a restricted one, so its connections are revoked too.
      if (!account || account->restricted()) revoked.push_back(user);
    }
  }
  for (const auto& user : revoked) revoke_user(user);
}

void Hub::start() {
  std::lock_guard lock(timer_mutex_);
  // A second start, or a start after stop, does nothing.
  if (timer_.joinable() || stopping_) return;
  timer_ = std::thread([this] { run_timer(); });
}

void Hub::run_timer() {
  auto next_ping = SteadyClock::now() + options_.keep_alive;
  auto next_check = SteadyClock::now() + options_.restriction_check;
  std::unique_lock lock(timer_mutex_);
  while (!stopping_) {
    // Wakes at the earlier deadline, or at once when stop sets `stopping_` and notifies.
    timer_wake_.wait_until(lock, std::min(next_ping, next_check), [this] { return stopping_; });
    if (stopping_) break;
    auto now = SteadyClock::now();
    // The timer lock is released during the passes so that stop can set `stopping_` without
    // waiting for a pass to finish.
    lock.unlock();
    try {
      if (now >= next_ping) {
        keep_alive_pass();
        next_ping = now + options_.keep_alive;
      }
      if (now >= next_check) {
        restriction_pass();
        next_check = now + options_.restriction_check;
      }
    } catch (const std::exception& error) {
      http::log_error(std::string("hub timer pass failed: ") + error.what());
    }
    lock.lock();
  }
}

}  // namespace quorvel::hub

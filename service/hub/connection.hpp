#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "http/server.hpp"
#include "hub/protocol.hpp"

namespace quorvel::hub {

class Hub;

// Milliseconds on the steady clock: what keep-alive and time-outs compare.
inline std::int64_t steady_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One hub client on one socket. The socket's calls for one connection never overlap, so the
// record reader needs no lock; the fields other threads read are atomic or guarded by the hub.
class HubConnection : public http::SocketHandler, public std::enable_shared_from_this<HubConnection> {
 public:
  HubConnection(std::weak_ptr<Hub> hub, std::string user_id, std::string connection_id, std::size_t max_record_bytes)
      : hub_(std::move(hub)),
        user_id_(std::move(user_id)),
        connection_id_(std::move(connection_id)),
        reader_(max_record_bytes),
        opened_at_(steady_now_ms()),
        last_seen_(opened_at_) {}

  void on_open(const std::shared_ptr<http::SocketConnection>& socket) override;

  void on_text(const std::shared_ptr<http::SocketConnection>&, std::string text) override;

  void on_close(const std::shared_ptr<http::SocketConnection>&) override;

  // Hub records end with the record separator, so several fit in one message.
  bool joins_queued_texts() const override { return true; }

  void send(const std::shared_ptr<const std::string>& frame) {
    if (closing_) return;
    if (auto socket = socket_.lock()) socket->send_shared(frame);
  }
  void send(std::string frame) { send(std::make_shared<const std::string>(std::move(frame))); }

  // Tells the client why with a close record and ends the socket once the queued frames are
  // out. Unless `allow_reconnect` is set, a client that gets an error does not reconnect by
  // itself.
  void close_with(const std::optional<std::string>& error, bool allow_reconnect = false);

  const std::string& user_id() const { return user_id_; }
  bool handshaken() const { return handshaken_; }
  void mark_handshaken() { handshaken_ = true; }
  std::int64_t opened_at() const { return opened_at_; }
  std::int64_t last_seen() const { return last_seen_; }

  // Guarded by the hub's mutex.
  std::set<std::string> groups;

 private:
  std::weak_ptr<Hub> hub_;
  std::string user_id_;
  std::string connection_id_;
  // The socket owns its handler (this connection); holding it strongly back would keep both,
  // and the socket's descriptor, alive after the socket ends.
  std::weak_ptr<http::SocketConnection> socket_;
  RecordReader reader_;
  std::atomic<bool> handshaken_{false};
  std::atomic<bool> closing_{false};
  std::int64_t opened_at_;
  std::atomic<std::int64_t> last_seen_;
};

}  // namespace quorvel::hub

#include "hub/connection.hpp"

#include "hub/hub.hpp"

namespace quorvel::hub {

void HubConnection::on_open(const std::shared_ptr<http::SocketConnection>& socket) {
  socket_ = socket;
  if (auto hub = hub_.lock()) hub->opened(shared_from_this());
}

void HubConnection::on_text(const std::shared_ptr<http::SocketConnection>&, std::string text) {
  last_seen_ = steady_now_ms();
  if (closing_) return;
  auto hub = hub_.lock();
  if (!hub) return;
  reader_.append(text);
  while (auto record = reader_.next()) {
    hub->handle_record(shared_from_this(), *record);
    if (closing_) return;
  }
  if (reader_.oversized()) close_with("The message is larger than the hub accepts.");
}

void HubConnection::on_close(const std::shared_ptr<http::SocketConnection>&) {
  closing_ = true;
  if (auto hub = hub_.lock()) hub->closed(shared_from_this());
}

// Tells the client why with a close record and ends the socket once the queued frames are
// out. Unless `allow_reconnect` is set, a client that gets an error does not reconnect by
// itself.
void HubConnection::close_with(const std::optional<std::string>& error, bool allow_reconnect) {
  if (closing_.exchange(true)) return;
  // The hub lets go of the connection now rather than when the socket ends (a peer that
  // stopped answering can hold the closing handshake for many seconds): nothing reaches or
  // joins it any more, and when it was its user's last one, the user shows offline before
  // the client reads the close record.
  if (auto hub = hub_.lock()) hub->closed(shared_from_this());
  auto socket = socket_.lock();
  if (!socket) return;
  socket->send(close_frame(error ? std::optional<std::string>("Connection closed with an error. " + *error) : std::nullopt,
                           allow_reconnect));
  socket->close();
}

}  // namespace quorvel::hub

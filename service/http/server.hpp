#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "http/message.hpp"

namespace quorvel::http {

// One connected WebSocket peer. send() may be called from any thread; messages go out in order.
// Each peer has a bounded send queue: a peer that stops reading while messages pile up past
// the limit is disconnected instead of holding memory (and its senders) forever.
class SocketConnection {
 public:
  virtual ~SocketConnection() = default;
  virtual void send(std::string text) = 0;
  // The same text queued on many peers without a copy each (broadcasts).
  virtual void send_shared(std::shared_ptr<const std::string> text) = 0;
  // Closes normally once everything queued so far is written.
  virtual void close() = 0;
  virtual std::uint64_t id() const = 0;
};

// Receives the life of the sockets of one endpoint. Calls for one connection never overlap;
// calls for different connections may run on different threads at once.
class SocketHandler {
 public:
  virtual ~SocketHandler() = default;
  virtual void on_open(const std::shared_ptr<SocketConnection>&) {}
  virtual void on_text(const std::shared_ptr<SocketConnection>& connection, std::string message) = 0;
  virtual void on_close(const std::shared_ptr<SocketConnection>&) {}
  // True when several queued texts may go out joined in one WebSocket message (a protocol
  // whose records carry their own terminator). Saves a frame and a write per text when a
  // peer falls behind.
  virtual bool joins_queued_texts() const { return false; }
};

// For an upgrade request: the handler that takes the socket, or the HTTP answer sent instead
// (for example a 401 when the token is missing).
using UpgradeDecision = std::variant<std::shared_ptr<SocketHandler>, Response>;
using UpgradeHandler = std::function<UpgradeDecision(const Request&)>;
using HttpHandler = std::function<Response(const Request&)>;

// Takes the body of a streamed request piece by piece as it arrives, so that a large upload is
// never held in memory. Writes come from a network thread, one at a time and in order; finish()
// then runs on a handler thread. A sink dropped without finish() (the peer went away, the body
// was too large, the read timed out) must clean up whatever it wrote.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // The next bytes of the body. False refuses the rest: the answer then comes from finish()
  // with `complete` false and the connection is closed.
  virtual bool write(std::string_view bytes) = 0;
  virtual Response finish(const Request& head, bool complete) = 0;
};

// For a request on a streamed endpoint, seen with its head only (the body is empty): the sink
// that takes its body, or the answer sent at once.
using StreamDecision = std::variant<std::shared_ptr<BodySink>, Response>;
using StreamHandler = std::function<StreamDecision(const Request& head)>;

struct ServerOptions {
  std::string address = "127.0.0.1";
  unsigned short port = 0;
  std::size_t body_limit = 1024 * 1024;
  std::chrono::seconds read_timeout{30};
  std::size_t socket_message_limit = 1024 * 1024;
  // Bytes queued for one WebSocket peer beyond which the peer is dropped.
  std::size_t socket_queue_limit = 4 * 1024 * 1024;
  // Threads running request handlers (network I/O has its own two).
  int threads = 4;
};

// HTTP/1.1 and WebSocket on one listening port, served by a small thread pool. Every read has a
// body limit and a timeout; an oversized body is answered 413 and the connection closed.
class Server {
 public:
  Server(ServerOptions options, HttpHandler http);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // WebSocket upgrades on exactly this path go to `upgrade`; call before start().
  void add_socket_endpoint(std::string path, UpgradeHandler upgrade);
  // POST requests on exactly this path have their bodies streamed to a sink instead of read
  // into memory, up to `body_limit` bytes (beyond it: 413); call before start().
  void add_streamed_endpoint(std::string path, std::size_t body_limit, StreamHandler open);

  // Binds and starts the threads; throws std::runtime_error when the address cannot be used.
  void start();
  // The bound port (useful with port 0).
  unsigned short port() const;
  // Stops accepting, drops open connections and joins the threads. Safe to call twice.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvel::http

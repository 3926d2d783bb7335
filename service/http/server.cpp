// The only translation unit that includes Boost.Beast: everything else sees http::Request and
// http::Response.
#include "http/server.hpp"

#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http/api_error.hpp"
#include "http/request_log.hpp"
#include "http/router.hpp"
#include "http/work_queue.hpp"

namespace quorvel::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace websocket = boost::beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

using Clock = std::chrono::steady_clock;

// Network threads only move bytes; handlers run on the work queue's threads.
constexpr int kNetworkThreads = 2;

// Fractional milliseconds since `since` on the steady clock, used for the request log; changes to
// the wall clock cannot make it negative.
double elapsed_ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Copies method, target and header fields of a parsed head into a Request with no body. Header
// names are lowercased, so "Content-Type" and "content-type" become the same name, while values
// keep their case. It works for any body type, so it serves both the head-only parser of streamed
// uploads and full messages.
template <class Body>
Request head_of(const bhttp::request<Body>& message, const std::string& remote) {
  Request request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  split_target(request);
  for (const auto& field : message) {
    std::string name(field.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    request.headers.emplace_back(std::move(name), std::string(field.value()));
  }
  request.remote_address = remote;
  return request;
}

// The full-message form: the head as above plus the collected string body.
Request to_request(const bhttp::request<bhttp::string_body>& message, const std::string& remote) {
  Request request = head_of(message, remote);
  request.body = message.body();
  return request;
}

// A request body handed to a BodySink as it is parsed, never collected.
struct SinkBody {
  using value_type = std::shared_ptr<BodySink>;

  // Beast's body reader for SinkBody. Instead of storing bytes in the message, it passes each
  // parsed chunk straight to the BodySink that is held as the message body.
  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(bhttp::header<isRequest, Fields>&, value_type& sink) : sink_(sink) {}

    // The declared length is ignored because the parser's body_limit already bounds it.
    void init(const boost::optional<std::uint64_t>&, beast::error_code& ec) { ec = {}; }

    // Returns how many bytes were consumed. When the sink refuses a buffer, that buffer is not
    // counted and operation_canceled is reported, which stops the read; on_streamed recognizes
    // that code as a refusal rather than a network failure.
    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, beast::error_code& ec) {
      ec = {};
      std::size_t taken = 0;
      for (auto buffer : beast::buffers_range_ref(buffers)) {
        if (!sink_->write(std::string_view(static_cast<const char*>(buffer.data()), buffer.size()))) {
          ec = beast::error_code(boost::system::errc::operation_canceled, boost::system::generic_category());
          return taken;
        }
        taken += buffer.size();
      }
      return taken;
    }

    // Nothing happens here at the end of the body: the sink's own finish() runs later on a handler
    // thread, from on_streamed.
    void finish(beast::error_code& ec) { ec = {}; }

   private:
    // A reference to the message body, so the sink must be stored into the parser's body before
    // reading starts, as stream_body does.
    value_type& sink_;
  };
};

// A registered upload endpoint: its own body limit, which replaces ServerOptions::body_limit, and
// the callback that sees the head and picks a sink or an immediate answer.
struct StreamedEndpoint {
  std::size_t body_limit;
  StreamHandler open;
};

// Builds the Beast response. With head_only, the Content-Length states the size of the described
// body but no body bytes are sent; otherwise prepare_payload sets Content-Length from the body.
// Handler headers are set after the server field, so a handler's own "server" replaces it.
bhttp::response<bhttp::string_body> to_message(Response response, unsigned version, bool keep_alive) {
  bhttp::response<bhttp::string_body> message{static_cast<bhttp::status>(response.status), version};
  message.set(bhttp::field::server, "quorvel-service");
  for (auto& [name, value] : response.headers) message.set(name, value);
  message.keep_alive(keep_alive);
  if (response.head_only) {
    message.content_length(response.body.size());
  } else {
    message.body() = std::move(response.body);
    message.prepare_payload();
  }
  return message;
}

// One accepted WebSocket peer. All its state is touched only on its socket's executor: public
// calls post there and completions arrive there. The session keeps itself alive through the
// shared_from_this captured in every pending operation.
class WebSocketSession : public SocketConnection, public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(tcp::socket&& socket, std::shared_ptr<SocketHandler> handler, std::size_t message_limit,
                   std::size_t queue_limit, std::uint64_t id)
      : ws_(std::move(socket)), handler_(std::move(handler)), queue_limit_(queue_limit), id_(id) {
    // A larger incoming message fails the read, which ends the session through finish().
    ws_.read_message_max(message_limit);
  }

  // `upgrade` is the HTTP request that asked for the upgrade, and the handshake answer is built
  // from it. The suggested server timeouts take over from the HTTP timer, which upgrade() turned
  // off.
  void run(bhttp::request<bhttp::string_body> upgrade, std::string path) {
    path_ = std::move(path);
    start_ = Clock::now();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.async_accept(upgrade, beast::bind_front_handler(&WebSocketSession::on_accept, shared_from_this()));
  }

  void send(std::string text) override { send_shared(std::make_shared<const std::string>(std::move(text))); }

  void send_shared(std::shared_ptr<const std::string> message) override {
    net::post(ws_.get_executor(), [self = shared_from_this(), message = std::move(message)] {
      if (self->closed_ || self->closing_) return;
      // The new message is counted before the check, so a single message larger than the whole
      // limit drops the peer at once.
      self->queued_bytes_ += message->size();
      if (self->queued_bytes_ > self->queue_limit_) {
        // The peer has stopped reading: waiting for it would only grow this queue.
        log_error("dropping WebSocket peer " + std::to_string(self->id_) + ": it stopped reading (" + std::to_string(self->queued_bytes_) + " bytes queued)");
        // abort() ends the session at once, and finish() discards what was queued.
        return self->abort();
      }
      self->queue_.push_back(message);
      // A size of one means no write was in flight, because the front entry stays queued until its
      // write completes. In that case this starts the write chain; otherwise on_write picks the
      // message up later.
      if (self->queue_.size() == 1) self->write_next();
    });
  }

  void close() override {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
      if (self->closed_ || self->closing_) return;
      // closing_ also makes later sends return early, so nothing is queued behind the close frame.
      self->closing_ = true;
      // A close frame is a write too: it waits for the queue to drain.
      if (self->queue_.empty()) self->send_close();
    });
  }

  std::uint64_t id() const override { return id_; }

 private:
  // A failed handshake is logged as 400 and ends here: the handler sees neither on_open nor
  // on_close for it.
  void on_accept(beast::error_code ec) {
    // Small realtime frames must not wait for Nagle's algorithm.
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
    if (ec) {
      log_request("GET", path_, 400, elapsed_ms(start_));
      return;
    }
    log_request("GET", path_, 101, elapsed_ms(start_));
    // Reading starts only after on_open, so on_text never comes before on_open.
    handler_->on_open(shared_from_this());
    read_next();
  }

  void read_next() {
    ws_.async_read(buffer_, beast::bind_front_handler(&WebSocketSession::on_read, shared_from_this()));
  }

  // Any read error, including the peer's close frame, a timeout or an oversized message, ends the
  // session through finish().
  void on_read(beast::error_code ec, std::size_t) {
    if (ec) {
      finish();
      return;
    }
    std::string text = beast::buffers_to_string(buffer_.data());
    // The buffer is emptied so the next message starts at its beginning.
    buffer_.consume(buffer_.size());
    // A completed read can still arrive after the session has finished; closed_ keeps it from
    // reaching the handler once on_close has run.
    if (!closed_) handler_->on_text(shared_from_this(), std::move(text));
    read_next();
  }

  // Starts one write for the front of the queue and records in in_flight_ how many queued entries
  // it covers, so on_write removes exactly those.
  void write_next() {
    ws_.text(true);
    in_flight_ = 1;
    // Joining happens only when the handler allows it and more than one text waits. Example with
    // three 30 KiB texts queued and the 64 KiB bound: the first two are joined (60 KiB), the third
    // would make 90 KiB and waits for the next write, so in_flight_ ends at 2. The first text is
    // always taken, even when it alone exceeds the bound.
    if (joins_texts_ && queue_.size() > 1) {
      // Everything waiting (up to a bound) goes out as one message.
      joined_.clear();
      for (const auto& text : queue_) {
        if (in_flight_ > 1 && joined_.size() + text->size() > kJoinLimit) break;
        joined_ += *text;
        ++in_flight_;
      }
      --in_flight_;
      // joined_ is a member so the buffer outlives the asynchronous write; it is not rebuilt until
      // on_write has run.
      ws_.async_write(net::buffer(joined_), beast::bind_front_handler(&WebSocketSession::on_write, shared_from_this()));
      return;
    }
    // The entry stays in the deque until on_write, which keeps the shared string alive for the
    // duration of the write.
    ws_.async_write(net::buffer(*queue_.front()), beast::bind_front_handler(&WebSocketSession::on_write, shared_from_this()));
  }

  // Removes the entries just written and subtracts their bytes from the count, then continues with
  // anything queued meanwhile. A pending close goes out only once the queue is empty.
  void on_write(beast::error_code ec, std::size_t) {
    if (ec) {
      finish();
      return;
    }
    for (std::size_t i = 0; i < in_flight_ && !queue_.empty(); ++i) {
      queued_bytes_ -= queue_.front()->size();
      queue_.pop_front();
    }
    if (!queue_.empty()) return write_next();
    if (closing_) send_close();
  }

  void send_close() {
    // Whatever the close handshake returns, the session is finished afterwards.
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) { self->finish(); });
  }

  // Closes the TCP socket without a close frame, so pending operations complete with errors; their
  // later calls to finish() return early because closed_ is set.
  void abort() {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
    finish();
  }

  // Runs on the session's strand; tells the handler once, whatever ended the socket.
  void finish() {
    // Read errors, write errors, close and abort can all end the session, and this guard keeps
    // on_close to a single call.
    if (closed_) return;
    closed_ = true;
    queue_.clear();
    queued_bytes_ = 0;
    handler_->on_close(shared_from_this());
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::shared_ptr<SocketHandler> handler_;
  static constexpr std::size_t kJoinLimit = 64 * 1024;

  std::deque<std::shared_ptr<const std::string>> queue_;
  std::string joined_;
  std::size_t in_flight_ = 0;
  // This is valid because handler_ is declared above and is therefore initialized first;
  // reordering the members would read an empty pointer.
  bool joins_texts_ = handler_->joins_queued_texts();
  // Bytes of all texts still in queue_, including the one being written; send_shared compares this
  // against queue_limit_.
  std::size_t queued_bytes_ = 0;
  std::size_t queue_limit_;
  std::uint64_t id_;
  std::string path_;
  Clock::time_point start_;
  // closed_ means the handler has been told of the close; closing_ means close() was requested and
  // the close frame waits behind the queue.
  bool closed_ = false;
  bool closing_ = false;
};

// State shared by every HTTP session. The two endpoint maps are filled by add_socket_endpoint and
// add_streamed_endpoint and are read from network threads without a lock. The work queue gets at
// least one thread even when options.threads is zero or negative.
struct Shared {
  explicit Shared(ServerOptions o, HttpHandler h) : options(std::move(o)), http(std::move(h)), work(std::max(1, options.threads)) {}

  ServerOptions options;
  HttpHandler http;
  WorkQueue work;
  std::map<std::string, UpgradeHandler> sockets;
  std::map<std::string, StreamedEndpoint> streamed;
  // Atomic because sessions on different strands can upgrade at the same moment; ids start at 1.
  std::atomic<std::uint64_t> next_socket_id{1};
};

// One HTTP/1.1 connection, handling one request at a time. It reads the head, then reads or
// streams the body, runs the handler on the work queue and writes the reply, then either reads the
// next request or closes. Everything except the handler call runs on the socket's strand.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // remote_ stays empty when the peer is already gone and its address cannot be read.
  HttpSession(tcp::socket&& socket, std::shared_ptr<Shared> shared) : stream_(std::move(socket)), shared_(std::move(shared)) {
    beast::error_code ec;
    auto endpoint = stream_.socket().remote_endpoint(ec);
    if (!ec) remote_ = endpoint.address().to_string();
  }

  // Starts on the connection's strand so the first read uses the same executor as everything after
  // it.
  void run() { net::dispatch(stream_.get_executor(), beast::bind_front_handler(&HttpSession::read_next, shared_from_this())); }

 private:
  // The head is read first: it decides whether the body is collected in memory (ordinary
  // requests, bounded by the body limit) or streamed to a sink (uploads).
  void read_next() {
    // A fresh parser is made for each request. buffer_ is reused across keep-alive requests and
    // may already hold the start of the next one.
    head_parser_.emplace();
    head_parser_->header_limit(16 * 1024);
    // Which limit applies is known only once the head is read; it is set then. (No
    // boost::none here: this Beast compares a declared length against an empty limit as larger.)
    head_parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    // The head, and the body read started from it, must arrive within read_timeout; write()
    // re-arms the timer with the same value.
    stream_.expires_after(shared_->options.read_timeout);
    bhttp::async_read_header(stream_, buffer_, *head_parser_,
                             beast::bind_front_handler(&HttpSession::on_head, shared_from_this()));
  }

  // Ends quietly for a peer that went away; true when the caller should stop.
  bool ended(beast::error_code ec) {
    // These codes mean the peer closed, reset or stalled, so no answer is written.
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted ||
        ec == net::error::connection_reset || ec == net::error::eof) {
      close();
      return true;
    }
    return false;
  }

  void on_head(beast::error_code ec, std::size_t) {
    // Timing for the log starts once the head is in, so the logged time covers the body, the
    // handler and the write preparation, but not the idle wait before the request.
    start_ = Clock::now();
    if (ended(ec)) return;
    if (ec == bhttp::error::header_limit) {
      return reply_and_close("-", "-", ApiError(431, "request.headers_too_large", "The request headers are too large."));
    }
    if (ec) {
      return reply_and_close("-", "-", ApiError(400, "request.malformed", "The request could not be read as HTTP/1.1."));
    }
    const auto& head = head_parser_->get();
    if (head.method() == bhttp::verb::post) {
      auto target = head.target();
      // Streamed endpoints match POST only, compared byte for byte against the target with the
      // query string removed.
      auto endpoint = shared_->streamed.find(std::string(target.substr(0, target.find('?'))));
      if (endpoint != shared_->streamed.end()) return stream_body(endpoint->second);
    }
    std::size_t limit = shared_->options.body_limit;
    // A declared Content-Length over the limit is refused before any body byte is read. A chunked
    // body has no declared length (0 here); the parser's body_limit stops it instead, and it
    // reaches on_read with the body_limit error.
    if (declared_length() > limit) return refuse_too_large(limit);
    // Moves the already-parsed head into a parser that collects the body as a string.
    parser_.emplace(std::move(*head_parser_));
    parser_->body_limit(limit);
    // There is no body to read, for example a GET without Content-Length, so the request goes
    // straight on.
    if (parser_->is_done()) return on_read({}, 0);
    continue_then(parser_->get(), [self = shared_from_this()] {
      bhttp::async_read(self->stream_, self->buffer_, *self->parser_,
                        beast::bind_front_handler(&HttpSession::on_read, self));
    });
  }

  std::uint64_t declared_length() const {
    auto length = head_parser_->content_length();
    return length ? *length : 0;
  }

  // The request is refused before its body is read, so the connection cannot be reused and
  // reply_and_close ends it.
  void refuse_too_large(std::size_t limit) {
    const auto& head = head_parser_->get();
    return reply_and_close(std::string(head.method_string()), std::string(head.target()),
                           ApiError(413, "request.body_too_large", "The request body is too large.",
                                    {{"limitBytes", limit}}));
  }

  // A client that asked to hear first whether its body is wanted (`Expect: 100-continue`, which
  // curl sends for large bodies) is told to go on; otherwise it would wait a second or more.
  template <class Next>
  void continue_then(const bhttp::fields& head, Next next) {
    if (!beast::iequals(head[bhttp::field::expect], "100-continue")) return next();
    // The interim response is held by a shared_ptr in the completion handler so it lives until the
    // write ends. Version 11 means HTTP/1.1.
    auto interim = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, 11);
    bhttp::async_write(stream_, *interim, [self = shared_from_this(), interim, next](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      next();
    });
  }

  // The endpoint's callback sees the head alone. It either answers at once or returns a sink that
  // takes the body as the parser reads it.
  void stream_body(const StreamedEndpoint& endpoint) {
    if (declared_length() > endpoint.body_limit) return refuse_too_large(endpoint.body_limit);
    const auto& head = head_parser_->get();
    // Kept in a shared_ptr because on_streamed and the work thread need the head again after the
    // parser is gone.
    stream_head_ = std::make_shared<Request>(head_of(head, remote_));
    StreamDecision decision;
    try {
      decision = endpoint.open(*stream_head_);
    } catch (const std::exception& error) {
      log_error(std::string("opening a streamed body failed: ") + error.what());
      decision = error_response(ApiError(500, "server.internal_error", "The service could not complete the request."));
    }
    if (auto* answer = std::get_if<Response>(&decision)) {
      int status = answer->status;
      log_request(stream_head_->method, stream_head_->path, status, elapsed_ms(start_));
      // An immediate answer closes the connection (keep-alive false) because any body that follows
      // was never read.
      return write(to_message(std::move(*answer), head.version(), false));
    }
    sink_parser_.emplace(std::move(*head_parser_));
    sink_parser_->body_limit(endpoint.body_limit);
    // Kept for the 413 body, because the parser is reset before that body is built.
    stream_limit_ = endpoint.body_limit;
    // The sink becomes the message body, which SinkBody::reader writes into.
    sink_parser_->get().body() = std::get<0>(std::move(decision));
    if (sink_parser_->is_done()) return on_streamed({}, 0);
    continue_then(sink_parser_->get(), [self = shared_from_this()] {
      bhttp::async_read(self->stream_, self->buffer_, *self->sink_parser_,
                        beast::bind_front_handler(&HttpSession::on_streamed, self));
    });
  }

  // A body over the limit gets 413 and the sink is dropped without finish(); a network failure
  // drops it too. On success, or when the sink refused, finish() runs on the work queue, with
  // complete false after a refusal.
  void on_streamed(beast::error_code ec, std::size_t) {
    // Copied out before the parser is reset, because the parser owns the message body that holds
    // the sink.
    auto sink = sink_parser_->get().body();
    // SinkBody::reader reports this code when the sink's write() returned false.
    bool refused = ec == boost::system::errc::operation_canceled;
    if (ec == bhttp::error::body_limit) {
      sink_parser_.reset();
      return reply_and_close(stream_head_->method, stream_head_->path,
                             ApiError(413, "request.body_too_large", "The request body is too large.",
                                      {{"limitBytes", stream_limit_}}));
    }
    if (!refused && ec) {
      // The peer went away or stalled: the sink is dropped unfinished and cleans up.
      sink_parser_.reset();
      if (!ended(ec)) close();
      return;
    }
    // After a refusal the rest of the body is unread, so the connection is not kept.
    bool keep_alive = !refused && sink_parser_->get().keep_alive();
    unsigned version = sink_parser_->get().version();
    sink_parser_.reset();
    auto head = stream_head_;
    shared_->work.post([self = shared_from_this(), sink, head, refused, version, keep_alive] {
      auto reply = std::make_shared<bhttp::response<bhttp::string_body>>();
      int status = 500;
      try {
        // If finish() throws, the exception is logged, answered 500, and the connection is closed.
        Response response = sink->finish(*head, !refused);
        status = response.status;
        *reply = to_message(std::move(response), version, keep_alive);
      } catch (const std::exception& error) {
        log_error(std::string("finishing a streamed body failed: ") + error.what());
        *reply = to_message(error_response(ApiError(500, "server.internal_error", "The service could not complete the request.")),
                            version, false);
      }
      // Logging and writing go back to the connection's strand, where all other socket work
      // happens.
      net::post(self->stream_.get_executor(), [self, head, reply, status] {
        log_request(head->method, head->path, status, elapsed_ms(self->start_));
        self->write(std::move(*reply));
      });
    });
  }

  // Completion of an ordinary body read; on_head also calls it directly with no error when there
  // is no body.
  void on_read(beast::error_code ec, std::size_t) {
    if (ended(ec)) return;
    // Reached by bodies without a declared length, such as chunked ones, that grow past the limit.
    if (ec == bhttp::error::body_limit) {
      const auto& head = parser_->get();
      return reply_and_close(std::string(head.method_string()), std::string(head.target()),
                             ApiError(413, "request.body_too_large", "The request body is too large.",
                                      {{"limitBytes", shared_->options.body_limit}}));
    }
    if (ec) {
      return reply_and_close("-", "-", ApiError(400, "request.malformed", "The request could not be read as HTTP/1.1."));
    }

    // release() hands over the message so the parser can be dropped before the next request.
    auto message = parser_->release();
    parser_.reset();
    // An upgrade request is read like any other first, so the body limit and timeout apply before
    // upgrade() runs.
    if (websocket::is_upgrade(message)) return upgrade(std::move(message));

    // The handler runs on the work queue; the answer is written back on this connection's strand.
    auto request = std::make_shared<Request>(to_request(message, remote_));
    // version and keep_alive are copied now because message does not outlive this function.
    shared_->work.post([self = shared_from_this(), request, version = message.version(), keep_alive = message.keep_alive()] {
      auto reply = std::make_shared<bhttp::response<bhttp::string_body>>();
      int status = 500;
      try {
        Response response = self->shared_->http(*request);
        status = response.status;
        *reply = to_message(std::move(response), version, keep_alive);
      } catch (const std::exception& error) {
        // Any exception from the handler becomes a 500 and closes the connection after it.
        log_error(std::string("request failed: ") + error.what());
        *reply = to_message(error_response(ApiError(500, "server.internal_error", "The service could not complete the request.")),
                            version, false);
      }
      net::post(self->stream_.get_executor(), [self, request, reply, status] {
        log_request(request->method, request->path, status, elapsed_ms(self->start_));
        self->write(std::move(*reply));
      });
    });
  }

  void upgrade(bhttp::request<bhttp::string_body> message) {
    Request request = to_request(message, remote_);
    // No socket endpoint for this path gives a 404, and the connection closes after it.
    auto endpoint = shared_->sockets.find(request.path);
    if (endpoint == shared_->sockets.end()) {
      return reply_with(request, error_response(ApiError(404, "request.route_not_found", "No socket endpoint here.")), message);
    }
    UpgradeDecision decision;
    try {
      // An ApiError thrown by the upgrade handler becomes its own answer; any other exception is
      // logged and answered 500.
      decision = endpoint->second(request);
    } catch (const ApiError& error) {
      decision = error_response(error);
    } catch (const std::exception& error) {
      log_error(std::string("socket upgrade failed: ") + error.what());
      decision = error_response(ApiError(500, "server.internal_error", "The service could not complete the request."));
    }
    if (auto* response = std::get_if<Response>(&decision)) return reply_with(request, std::move(*response), message);
    // The WebSocket stream sets its own timeouts in run(), so the HTTP timer is turned off before
    // the socket leaves this session.
    stream_.expires_never();
    // The socket moves into the WebSocket session. This HttpSession starts no further operation
    // and goes away when its last reference is released.
    auto session = std::make_shared<WebSocketSession>(stream_.release_socket(), std::get<0>(std::move(decision)),
                                                      shared_->options.socket_message_limit,
                                                      shared_->options.socket_queue_limit, shared_->next_socket_id++);
    session->run(std::move(message), request.path);
  }

  // Answers a request that was fully read but is not served, then closes the connection
  // (keep-alive false).
  void reply_with(const Request& request, Response response, const bhttp::request<bhttp::string_body>& message) {
    int status = response.status;
    auto reply = to_message(std::move(response), message.version(), false);
    log_request(request.method, request.path, status, elapsed_ms(start_));
    write(std::move(reply));
  }

  // The unread rest of a refused request cannot be skipped safely, so the connection ends.
  void reply_and_close(const std::string& method, const std::string& target, const ApiError& error) {
    // Method and target are "-" when the head could not be parsed.
    log_request(method, target, error.status(), elapsed_ms(start_));
    // HTTP/1.1 is assumed because the request version may be unknown.
    write(to_message(error_response(error), 11, false));
  }

  // After the write, a keep-alive reply leads to reading the next request on the same connection.
  // Otherwise, or on a write error, the connection is closed.
  void write(bhttp::response<bhttp::string_body> reply) {
    auto shared_reply = std::make_shared<bhttp::response<bhttp::string_body>>(std::move(reply));
    stream_.expires_after(shared_->options.read_timeout);
    bhttp::async_write(stream_, *shared_reply,
                       [self = shared_from_this(), shared_reply](beast::error_code ec, std::size_t) {
                         if (ec || !shared_reply->keep_alive()) return self->close();
                         self->read_next();
                       });
  }

  // Ends the connection after the answer went out. Whatever the client is still sending (the
  // rest of a refused body) is read and dropped for a moment first: closing with unread data
  // makes the kernel reset the connection, and the client would lose the answer with it.
  void close() {
    beast::error_code ec;
    // Sends FIN so the client sees the end of the answer while its own sending can continue. If
    // shutdown fails, the socket is unusable and nothing more is done.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return;
    // Draining lasts at most five seconds; the timeout then fails the read and ends the loop.
    stream_.expires_after(std::chrono::seconds(5));
    drain();
  }

  void drain() {
    // Reads and discards until the peer closes or the timer fires. Once no handler holds the
    // session, it is released, and the socket with it.
    stream_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) self->drain();
    });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  // Three parsers serve three stages: head only, then either a string body or a sink body. The
  // head parser is moved into whichever of the other two applies.
  std::optional<bhttp::request_parser<bhttp::empty_body>> head_parser_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::optional<bhttp::request_parser<SinkBody>> sink_parser_;
  std::shared_ptr<Request> stream_head_;
  std::size_t stream_limit_ = 0;
  std::shared_ptr<Shared> shared_;
  std::string remote_;
  Clock::time_point start_;
  std::array<char, 16 * 1024> scratch_;
};

}  // namespace

// Owns the I/O context, the acceptor and the network threads. Each accepted socket gets its own
// strand, so handlers of one connection never run at once.
struct Server::Impl {
  explicit Impl(std::shared_ptr<Shared> s) : shared(std::move(s)), ioc(kNetworkThreads), acceptor(net::make_strand(ioc)) {}

  void accept_next() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
      // Stops looping once the acceptor is closed; any other accept error skips that connection
      // and keeps accepting.
      if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
      if (!ec) std::make_shared<HttpSession>(std::move(socket), shared)->run();
      accept_next();
    });
  }

  std::shared_ptr<Shared> shared;
  net::io_context ioc;
  tcp::acceptor acceptor;
  std::vector<std::thread> threads;
  std::mutex stop_mutex;
  bool stopped = false;
};

Server::Server(ServerOptions options, HttpHandler http) {
  impl_ = std::make_unique<Impl>(std::make_shared<Shared>(std::move(options), std::move(http)));
}

// Stops the server first, so the threads are joined before impl_ goes away.
Server::~Server() { stop(); }

void Server::add_socket_endpoint(std::string path, UpgradeHandler upgrade) {
  // std::map::emplace keeps the first handler for a path; registering the same path again has no
  // effect. The same holds for streamed endpoints below.
  impl_->shared->sockets.emplace(std::move(path), std::move(upgrade));
}

void Server::add_streamed_endpoint(std::string path, std::size_t body_limit, StreamHandler open) {
  impl_->shared->streamed.emplace(std::move(path), StreamedEndpoint{body_limit, std::move(open)});
}

// Binds the listening socket, queues the first accept, then runs the I/O context on the network
// threads. Open, reuse_address, bind and listen run in order and stop at the first failure, whose
// message goes into the exception.
void Server::start() {
  const auto& options = impl_->shared->options;
  beast::error_code ec;
  auto address = net::ip::make_address(options.address, ec);
  if (ec) throw std::runtime_error("invalid listen address '" + options.address + "'");
  tcp::endpoint endpoint(address, options.port);
  auto& acceptor = impl_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  // reuse_address lets the port be bound again while connections from an earlier run linger.
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " + ec.message());
  }
  impl_->accept_next();
  // Each thread runs the context until stop() calls ioc.stop().
  for (int i = 0; i < kNetworkThreads; ++i) impl_->threads.emplace_back([this] { impl_->ioc.run(); });
}

unsigned short Server::port() const {
  beast::error_code ec;
  auto endpoint = impl_->acceptor.local_endpoint(ec);
  // Zero when the acceptor is not open, for example before start().
  return ec ? 0 : endpoint.port();
}

// The mutex and flag let only the first call do the work. That call posts the acceptor's close to
// the acceptor's strand, stops the context, joins the network threads, and finally stops the
// handler threads.
void Server::stop() {
  std::lock_guard lock(impl_->stop_mutex);
  if (impl_->stopped) return;
  impl_->stopped = true;
  net::post(impl_->acceptor.get_executor(), [impl = impl_.get()] {
    beast::error_code ec;
    impl->acceptor.close(ec);
  });
  impl_->ioc.stop();
  for (auto& thread : impl_->threads) {
    if (thread.joinable()) thread.join();
  }
  impl_->shared->work.stop();
}

}  // namespace quorvel::http

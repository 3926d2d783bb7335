#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>
#include <string>
#include <vector>

namespace quorvel::testing {

struct HttpResult {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;

  nlohmann::json json() const;
  std::string header(const std::string& lower_name) const;
};

// A deliberately small HTTP/1.1 client over a plain socket, one connection per request, so
// tests can also send bytes no well-behaved client library would.
class HttpClient {
 public:
  explicit HttpClient(std::string origin);  // "http://127.0.0.1:PORT"

  HttpResult request(const std::string& method, const std::string& target, const std::string& body = {},
                     const std::vector<std::pair<std::string, std::string>>& headers = {}) const;
  HttpResult get(const std::string& target, const std::optional<std::string>& bearer = std::nullopt) const;
  HttpResult post(const std::string& target, const nlohmann::json& body,
                  const std::optional<std::string>& bearer = std::nullopt) const;
  HttpResult patch(const std::string& target, const nlohmann::json& body,
                   const std::optional<std::string>& bearer = std::nullopt) const;

  // Writes `bytes` as they are and gives back the parsed answer.
  HttpResult raw(const std::string& bytes) const;
  // Writes `bytes` and gives back everything received until the service closed the connection.
  std::string exchange(const std::string& bytes) const;

  const std::string& host() const { return host_; }
  unsigned short port() const { return port_; }

 private:
  std::string host_;
  unsigned short port_;
};

// Minimal WebSocket client: handshake, masked text frames out, text frames in.
class WebSocketClient {
 public:
  // Gives the HTTP answer instead of a socket when the upgrade is refused.
  static std::variant<WebSocketClient, HttpResult> connect(const HttpClient& http, const std::string& target);
  WebSocketClient(WebSocketClient&& other) noexcept;
  ~WebSocketClient();

  void send_text(const std::string& text);
  // Next text message; nullopt when the peer closed.
  std::optional<std::string> receive_text();

 private:
  explicit WebSocketClient(int fd, std::string buffered) : fd_(fd), buffer_(std::move(buffered)) {}
  bool fill(std::size_t bytes);

  int fd_;
  std::string buffer_;
};

}  // namespace quorvel::testing

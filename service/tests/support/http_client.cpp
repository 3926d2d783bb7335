/*
 * Implements a small HTTP/1.1 client and a WebSocket client over blocking IPv4 sockets. Each
 * HttpClient call opens a fresh connection, sends the whole request with Connection: close, reads
 * until the service closes, then splits the answer into status, lower-cased headers and a body cut
 * to Content-Length. WebSocketClient::connect uses the same connect and send helpers for the
 * upgrade handshake and keeps any bytes read past the header as its starting buffer. receive_text
 * then parses frames out of that buffer, pulling more from the socket through fill whenever a
 * frame is incomplete.
 */
#include "support/http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <stdexcept>

namespace quorvel::testing {

namespace {

int connect_to(const std::string& host, unsigned short port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  // 30-second send and receive timeouts make a stalled service end the read loops with an error
  // instead of hanging the test.
  timeval timeout{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  // The descriptor is closed before throwing so a failed connect leaks nothing.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("connect to " + host + ":" + std::to_string(port) + " failed: " + std::strerror(errno));
  }
  return fd;
}

// Sends what it can; a server that refuses a request may stop reading before the end.
void send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes writing to a connection the peer already closed return an error instead
    // of raising SIGPIPE in the test process.
    auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

HttpResult parse_response(const std::string& text) {
  HttpResult result;
  auto head_end = text.find("\r\n\r\n");
  if (head_end == std::string::npos) throw std::runtime_error("incomplete HTTP answer: " + text.substr(0, 200));
  auto status_end = text.find("\r\n");
  auto first_space = text.find(' ');
  // The three characters after the first space are the status code: "HTTP/1.1 401 Unauthorized"
  // gives 401.
  result.status = std::stoi(text.substr(first_space + 1, 3));
  std::size_t line = status_end + 2;
  while (line < head_end) {
    auto end = text.find("\r\n", line);
    // Each header line splits at its first colon; the name is lower-cased and leading spaces are
    // dropped from the value.
    auto colon = text.find(':', line);
    std::string name = text.substr(line, colon - line);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto value_start = text.find_first_not_of(' ', colon + 1);
    result.headers[name] = text.substr(value_start, end - value_start);
    line = end + 2;
  }
  result.body = text.substr(head_end + 4);
  if (auto length = result.headers.find("content-length"); length != result.headers.end()) {
    // Content-Length only shortens the body, never pads it: with a length of 5 and 12 bytes
    // received, 5 are kept.
    result.body.resize(std::min(result.body.size(), static_cast<std::size_t>(std::stoull(length->second))));
  }
  return result;
}

}  // namespace

nlohmann::json HttpResult::json() const {
  // Parsing with exceptions off yields a discarded value on bad input, turned into an error
  // quoting the first 200 characters.
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded()) throw std::runtime_error("answer is not JSON: " + body.substr(0, 200));
  return parsed;
}

std::string HttpResult::header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  // A missing header comes back as an empty string, the same as a header sent with an empty value.
  return it == headers.end() ? std::string() : it->second;
}

HttpClient::HttpClient(std::string origin) {
  auto rest = origin.substr(origin.find("://") + 3);
  auto colon = rest.rfind(':');
  host_ = rest.substr(0, colon);
  port_ = static_cast<unsigned short>(std::stoi(rest.substr(colon + 1)));
}

HttpResult HttpClient::raw(const std::string& bytes) const { return parse_response(exchange(bytes)); }

std::string HttpClient::exchange(const std::string& bytes) const {
  int fd = connect_to(host_, port_);
  send_all(fd, bytes);
  std::string text;
  char chunk[16384];
  while (true) {
    // Reading stops at close, error or timeout, so the full answer relies on the service closing
    // the connection, which Connection: close asks for.
    auto n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

HttpResult HttpClient::request(const std::string& method, const std::string& target, const std::string& body,
                               const std::vector<std::pair<std::string, std::string>>& headers) const {
  std::string text = method + " " + target + " HTTP/1.1\r\nHost: " + host_ + ":" + std::to_string(port_) +
                     "\r\nConnection: close\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  // POST, PUT and PATCH always carry a length, so an empty POST still sends "Content-Length: 0".
  if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  text += "\r\n" + body;
  return raw(text);
}

HttpResult HttpClient::get(const std::string& target, const std::optional<std::string>& bearer) const {
  std::vector<std::pair<std::string, std::string>> headers;
  if (bearer) headers.emplace_back("Authorization", "Bearer " + *bearer);
  return request("GET", target, {}, headers);
}

HttpResult HttpClient::post(const std::string& target, const nlohmann::json& body, const std::optional<std::string>& bearer) const {
  // post and patch always declare JSON and send the serialized body.
  std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/json"}};
  if (bearer) headers.emplace_back("Authorization", "Bearer " + *bearer);
  return request("POST", target, body.dump(), headers);
}

HttpResult HttpClient::patch(const std::string& target, const nlohmann::json& body, const std::optional<std::string>& bearer) const {
  std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/json"}};
  if (bearer) headers.emplace_back("Authorization", "Bearer " + *bearer);
  return request("PATCH", target, body.dump(), headers);
}

std::variant<WebSocketClient, HttpResult> WebSocketClient::connect(const HttpClient& http, const std::string& target) {
  int fd = connect_to(http.host(), http.port());
  send_all(fd, "GET " + target + " HTTP/1.1\r\nHost: " + http.host() + ":" + std::to_string(http.port()) +
                   "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n");
  std::string text;
  char chunk[4096];
  std::size_t head_end;
  // Reads only until the end of the handshake header; frames sent right after it may arrive in the
  // same chunk.
  while ((head_end = text.find("\r\n\r\n")) == std::string::npos) {
    auto n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  // parse_response throws if the connection closed before a complete header arrived.
  auto head = parse_response(text);
  if (head.status != 101) {
    // A refusal closes the connection; read the rest of its body.
    while (true) {
      auto n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return parse_response(text);
  }
  // Bytes after the header may already hold frames, so they seed the frame buffer.
  return WebSocketClient(fd, text.substr(head_end + 4));
}

WebSocketClient::WebSocketClient(WebSocketClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)) {}

WebSocketClient::~WebSocketClient() {
  if (fd_ >= 0) ::close(fd_);
}

void WebSocketClient::send_text(const std::string& text) {
  std::string frame;
  // 0x81 marks a final frame carrying text.
  frame.push_back(static_cast<char>(0x81));
  if (text.size() < 126) {
    // 0x80 sets the mask bit that client frames must carry; lengths from 126 use the 16-bit form
    // and from 65536 the 64-bit form, both big-endian, so 300 bytes becomes 0xFE 0x01 0x2C.
    frame.push_back(static_cast<char>(0x80 | text.size()));
  } else if (text.size() < 65536) {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>(text.size() >> 8));
    frame.push_back(static_cast<char>(text.size() & 0xff));
  } else {
    frame.push_back(static_cast<char>(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((text.size() >> shift) & 0xff));
  }
  // One generator, seeded the same on every run, supplies the mask bytes for all clients in the
  // process.
  static std::mt19937 random(42);
  char mask[4];
  for (auto& m : mask) m = static_cast<char>(random());
  frame.append(mask, 4);
  // Each payload byte is XORed with the mask byte at its position modulo 4.
  for (std::size_t i = 0; i < text.size(); ++i) frame.push_back(static_cast<char>(text[i] ^ mask[i % 4]));
  send_all(fd_, frame);
}

// Blocks until the buffer holds at least `bytes` bytes; false on close, error or timeout, keeping
// whatever was already read.
bool WebSocketClient::fill(std::size_t bytes) {
  char chunk[16384];
  while (buffer_.size() < bytes) {
    auto n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> WebSocketClient::receive_text() {
  std::string message;
  while (true) {
    if (!fill(2)) return std::nullopt;
    bool final = (static_cast<unsigned char>(buffer_[0]) & 0x80) != 0;
    auto opcode = static_cast<unsigned char>(buffer_[0]) & 0x0f;
    // No mask key is read, so incoming frames are taken as unmasked; a length of 126 or 127 means
    // the real length follows in 2 or 8 big-endian bytes.
    std::size_t length = static_cast<unsigned char>(buffer_[1]) & 0x7f;
    std::size_t header = 2;
    if (length == 126) {
      if (!fill(4)) return std::nullopt;
      length = (static_cast<std::size_t>(static_cast<unsigned char>(buffer_[2])) << 8) | static_cast<unsigned char>(buffer_[3]);
      header = 4;
    } else if (length == 127) {
      if (!fill(10)) return std::nullopt;
      length = 0;
      for (std::size_t i = 2; i < 10; ++i) length = (length << 8) | static_cast<unsigned char>(buffer_[i]);
      header = 10;
    }
    if (!fill(header + length)) return std::nullopt;
    std::string payload = buffer_.substr(header, length);
    // Consumed bytes are erased so the next frame always starts at offset 0.
    buffer_.erase(0, header + length);
    // A close frame ends the stream even partway through a fragmented message.
    if (opcode == 0x8) return std::nullopt;
    if (opcode == 0x9 || opcode == 0xa) continue;  // ping and pong carry no message
    // Fragments are appended until a frame with the final bit set completes the message.
    message += payload;
    if (final) return message;
  }
}

}  // namespace quorvel::testing

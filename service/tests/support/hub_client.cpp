/*
 * Speaks a JSON record protocol to the chat hub over a WebSocket for tests. open negotiates a
 * connection token over HTTP and upgrades, and the constructor sends the handshake and expects an
 * empty object back. Every read goes through next_record, which splits the socket's text on
 * kSeparator and keeps any partial record in buffer_. invoke and drain wait for a completion
 * carrying their own invocation id, and meanwhile queue each type 1 record in events_. next_event
 * and next hand those out later in arrival order, and close reads until the socket ends.
 */
#include "support/hub_client.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <variant>

namespace quorvel::testing {

namespace {
using nlohmann::json;
// Ends every record in both directions; one socket message may hold several records or only part
// of one.
constexpr char kSeparator = '\x1e';
}  // namespace

GroupClient::GroupClient(const HttpClient& http, const std::string& token) : socket_(open(http, token)) {
  socket_.send_text(R"({"protocol":"json","version":1})" + std::string(1, kSeparator));
  EXPECT_EQ(next_record(), json::object());
}

bool GroupClient::invoke(const std::string& target, const std::string& argument) {
  // Ids count up from 1 per client, so a completion can be matched to the call that sent it even
  // when other records arrive first.
  auto id = std::to_string(++next_id_);
  socket_.send_text(json{{"type", 1}, {"invocationId", id}, {"target", target}, {"arguments", {argument}}}.dump() + kSeparator);
  while (auto record = next_record()) {
    // A completion without an error member counts as success; completions for other ids are
    // dropped.
    if (record->value("type", 0) == 3 && record->value("invocationId", "") == id) return !record->contains("error");
    if (record->value("type", 0) == 1) events_.push_back(*record);
  }
  ADD_FAILURE() << "the hub closed the connection";
  return false;
}

std::pair<std::string, json> GroupClient::next_event() {
  while (events_.empty()) {
    auto record = next_record();
    if (!record) return {"(closed)", nullptr};
    if (record->value("type", 0) == 1) events_.push_back(*record);
  }
  auto event = events_.front();
  events_.erase(events_.begin());
  // Only the first argument of the event is returned.
  return {event.value("target", ""), event["arguments"].at(0)};
}

json GroupClient::next(const std::string& target) {
  while (true) {
    auto [name, payload] = next_event();
    if (name == target) return payload;
    if (name == "(closed)") {
      ADD_FAILURE() << "the hub closed the connection before " << target;
      return nullptr;
    }
  }
}

std::vector<std::string> GroupClient::drain() {
  auto id = std::to_string(++next_id_);
  socket_.send_text(json{{"type", 1}, {"invocationId", id}, {"target", "Ping"}, {"arguments", json::array()}}.dump() + kSeparator);
  while (auto record = next_record()) {
    if (record->value("type", 0) == 3 && record->value("invocationId", "") == id) break;
    if (record->value("type", 0) == 1) events_.push_back(*record);
  }
  std::vector<std::string> names;
  for (const auto& event : events_) names.push_back(event.value("target", ""));
  events_.clear();
  return names;
}

bool GroupClient::close() {
  socket_.send_text(json{{"type", 7}}.dump() + kSeparator);
  bool answered = false;
  while (auto record = next_record()) {
    if (record->value("type", 0) == 7) answered = true;
  }
  return answered;
}

WebSocketClient GroupClient::open(const HttpClient& http, const std::string& token) {
  auto negotiated = http.request("POST", "/hubs/chat/negotiate?negotiateVersion=1", "", {{"Authorization", "Bearer " + token}});
  auto id = negotiated.json().value("connectionToken", "");
  auto socket = WebSocketClient::connect(http, "/hubs/chat?id=" + id + "&access_token=" + token);
  if (!std::holds_alternative<WebSocketClient>(socket)) throw std::runtime_error("the hub refused the upgrade");
  return std::move(std::get<WebSocketClient>(socket));
}

std::optional<json> GroupClient::next_record() {
  while (true) {
    if (auto end = buffer_.find(kSeparator); end != std::string::npos) {
      auto record = json::parse(buffer_.substr(0, end));
      buffer_.erase(0, end + 1);
      return record;
    }
    auto text = socket_.receive_text();
    if (!text) return std::nullopt;
    buffer_ += *text;
  }
}

}  // namespace quorvel::testing

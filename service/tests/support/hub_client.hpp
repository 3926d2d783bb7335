#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/http_client.hpp"

namespace quorvel::testing {

// Just enough of the hub protocol for domain tests: handshake, invocations with completions,
// incoming events.
class GroupClient {
 public:
  GroupClient(const HttpClient& http, const std::string& token);

  // True when the invocation completed without an error.
  bool invoke(const std::string& target, const std::string& argument);

  // The next event the service pushed, as [target, argument]; {"(closed)", null} when the hub
  // closed the connection.
  std::pair<std::string, nlohmann::json> next_event();
  // The next event named `target`, skipping others.
  nlohmann::json next(const std::string& target);
  // The names of the events queued for this connection so far (everything that arrives before
  // the answer to a Ping sent now); they are consumed.
  std::vector<std::string> drain();
  // Says goodbye with a close record and reads until the hub ends the socket; true when the
  // hub answered with its own close record first.
  bool close();

 private:
  static WebSocketClient open(const HttpClient& http, const std::string& token);
  std::optional<nlohmann::json> next_record();

  WebSocketClient socket_;
  std::string buffer_;
  std::vector<nlohmann::json> events_;
  int next_id_ = 0;
};

}  // namespace quorvel::testing

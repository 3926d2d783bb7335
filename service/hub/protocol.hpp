#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvel::hub {

// Every record of the JSON hub protocol ends with this byte.
inline constexpr char kRecordSeparator = '\x1e';

enum class MessageType : int {
  invocation = 1,
  stream_item = 2,
  completion = 3,
  stream_invocation = 4,
  cancel_invocation = 5,
  ping = 6,
  close = 7,
  ack = 8,
  sequence = 9,
};

// Cuts the text received on a socket into records. A record may span socket messages, so an
// unfinished tail is kept for the next append.
class RecordReader {
 public:
  explicit RecordReader(std::size_t max_record_bytes) : max_record_bytes_(max_record_bytes) {}

  void append(std::string_view text) { pending_.append(text); }
  // The next complete record without its separator, or nullopt when none is complete yet.
  std::optional<std::string> next();
  // True when the unfinished tail (or a finished record) is longer than the limit.
  bool oversized() const { return oversized_; }

 private:
  std::string pending_;
  std::size_t consumed_ = 0;
  std::size_t max_record_bytes_;
  bool oversized_ = false;
};

struct Handshake {
  std::string protocol;
  int version = 0;
};

struct Invocation {
  std::optional<std::string> invocation_id;
  std::string target;
  nlohmann::json arguments;  // always an array
};

// A message the hub takes no action on beyond noting that the peer is alive.
struct Ignored {
  MessageType type;
};

struct CloseRequest {};

// A record the hub cannot accept; `reason` is fit to send back to the client.
struct ProtocolError {
  std::string reason;
  // The invocation id of the bad record when one could be read, so that the failure can be
  // answered as a completion instead of closing the connection.
  std::optional<std::string> invocation_id;
};

using HubMessage = std::variant<Invocation, Ignored, CloseRequest, ProtocolError>;

// Reads the first record of a connection.
std::variant<Handshake, ProtocolError> parse_handshake(std::string_view record);
HubMessage parse_message(std::string_view record);

// Whole records, separator included.
std::string handshake_ok();
std::string handshake_error(std::string_view reason);
std::string invocation_frame(std::string_view target, const nlohmann::json& argument);
std::string completion_frame(std::string_view invocation_id, const std::optional<nlohmann::json>& result = std::nullopt);
std::string completion_error_frame(std::string_view invocation_id, std::string_view error);
std::string ping_frame();
std::string close_frame(const std::optional<std::string>& error, bool allow_reconnect = false);

}  // namespace quorvel::hub

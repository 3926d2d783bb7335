/*
 * Implements the text framing of the JSON hub protocol, in which each record is one JSON text
 * ended by `kRecordSeparator`. RecordReader splits buffered input into records and stops for good
 * once one grows past `max_record_bytes_`. parse_handshake and parse_message turn one record into
 * a typed result or a ProtocolError, which carries the invocation id when it was read. The frame
 * builders at the end produce outgoing records the same way.
 */
#include "hub/protocol.hpp"

#include "http/json_input.hpp"

namespace quorvel::hub {

namespace {

using nlohmann::json;

std::string record(const json& message) {
  // Replacement keeps a frame valid JSON even when a payload carries broken UTF-8.
  std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
  text.push_back(kRecordSeparator);
  return text;
}

// A record that is not JSON, or nests deeper than any hub message needs, gets its reason.
std::variant<json, ProtocolError> parse_json(std::string_view text) {
  auto parsed = http::parse_client_json(text);
  if (auto* value = std::get_if<json>(&parsed)) return std::move(*value);
  if (std::get<http::JsonInputError>(parsed) == http::JsonInputError::too_deep) {
    return ProtocolError{"The message nests deeper than " + std::to_string(http::kMaxJsonDepth) + " levels.", std::nullopt};
  }
  return ProtocolError{"The message could not be read as JSON.", std::nullopt};
}

}  // namespace

std::optional<std::string> RecordReader::next() {
  // Once oversized, the reader yields nothing more, whatever else is buffered.
  if (oversized_) return std::nullopt;
  // `consumed_` marks how far `pending_` has been handed out, so several records in one buffer
  // come out of successive calls without erasing after each.
  auto end = pending_.find(kRecordSeparator, consumed_);
  if (end == std::string::npos) {
    // An unfinished tail already longer than the limit can never fit. For example, with a limit of
    // 65536, 65537 buffered bytes with no separator mark the reader oversized.
    if (pending_.size() - consumed_ > max_record_bytes_) oversized_ = true;
    // Drop what was handed out already so the buffer holds only the unfinished tail.
    pending_.erase(0, consumed_);
    consumed_ = 0;
    return std::nullopt;
  }
  // A complete record is measured without its separator, so one of exactly `max_record_bytes_`
  // bytes is still accepted.
  if (end - consumed_ > max_record_bytes_) {
    oversized_ = true;
    return std::nullopt;
  }
  std::string out = pending_.substr(consumed_, end - consumed_);
  // Steps past the one-byte separator.
  consumed_ = end + 1;
  return out;
}

std::variant<Handshake, ProtocolError> parse_handshake(std::string_view text) {
  auto parsed = parse_json(text);
  if (auto* error = std::get_if<ProtocolError>(&parsed)) return *error;
  auto* value = &std::get<json>(parsed);
  if (!value->is_object()) return ProtocolError{"The handshake is not a JSON object.", std::nullopt};
  auto protocol = value->find("protocol");
  auto version = value->find("version");
  if (protocol == value->end() || !protocol->is_string() || version == value->end() || !version->is_number_integer()) {
    return ProtocolError{"The handshake needs a protocol name and a version.", std::nullopt};
  }
  return Handshake{protocol->get<std::string>(), version->get<int>()};
}

HubMessage parse_message(std::string_view text) {
  auto parsed = parse_json(text);
  if (auto* error = std::get_if<ProtocolError>(&parsed)) return *error;
  auto* value = &std::get<json>(parsed);
  if (!value->is_object()) return ProtocolError{"The message is not a JSON object.", std::nullopt};
  auto type = value->find("type");
  if (type == value->end() || !type->is_number_integer()) {
    return ProtocolError{"The message has no numeric type.", std::nullopt};
  }
  std::optional<std::string> invocation_id;
  // A null invocation id counts as absent, the same as a missing one.
  if (auto id = value->find("invocationId"); id != value->end() && !id->is_null()) {
    if (!id->is_string()) return ProtocolError{"The invocation id must be text.", std::nullopt};
    invocation_id = id->get<std::string>();
  }
  switch (type->get<int>()) {
    case static_cast<int>(MessageType::invocation): {
      auto target = value->find("target");
      // An empty method name is refused. Errors found after the id was read carry it; the earlier
      // ones carry none.
      if (target == value->end() || !target->is_string() || target->get_ref<const std::string&>().empty()) {
        return ProtocolError{"The invocation names no method.", invocation_id};
      }
      auto arguments = value->find("arguments");
      if (arguments != value->end() && !arguments->is_array()) {
        return ProtocolError{"The invocation's arguments must be an array.", invocation_id};
      }
      // Missing arguments become an empty array, so invocations always hold an array.
      return Invocation{invocation_id, target->get<std::string>(),
                        arguments == value->end() ? json::array() : std::move(*arguments)};
    }
    case static_cast<int>(MessageType::stream_invocation):
      return ProtocolError{"Streaming methods are not offered by this hub.", invocation_id};
    case static_cast<int>(MessageType::close):
      return CloseRequest{};
    case static_cast<int>(MessageType::ping):
    case static_cast<int>(MessageType::cancel_invocation):
    case static_cast<int>(MessageType::stream_item):
    case static_cast<int>(MessageType::completion):
    case static_cast<int>(MessageType::ack):
    case static_cast<int>(MessageType::sequence):
      // These types are accepted and passed on as Ignored with their type, not treated as errors.
      return Ignored{static_cast<MessageType>(type->get<int>())};
    default:
      return ProtocolError{"Unknown message type " + std::to_string(type->get<long long>()) + ".", std::nullopt};
  }
}

// The success reply to a handshake is an empty JSON object followed by the separator.
std::string handshake_ok() { return record(json::object()); }

std::string handshake_error(std::string_view reason) { return record({{"error", reason}}); }

std::string invocation_frame(std::string_view target, const nlohmann::json& argument) {
  // Wraps the single argument in an array, the shape invocation messages use.
  return record({{"type", static_cast<int>(MessageType::invocation)}, {"target", target}, {"arguments", json::array({argument})}});
}

std::string completion_frame(std::string_view invocation_id, const std::optional<nlohmann::json>& result) {
  json message{{"type", static_cast<int>(MessageType::completion)}, {"invocationId", invocation_id}};
  // Without a result the completion carries only its type and id.
  if (result) message["result"] = *result;
  return record(message);
}

std::string completion_error_frame(std::string_view invocation_id, std::string_view error) {
  return record({{"type", static_cast<int>(MessageType::completion)}, {"invocationId", invocation_id}, {"error", error}});
}

std::string ping_frame() { return record({{"type", static_cast<int>(MessageType::ping)}}); }

std::string close_frame(const std::optional<std::string>& error, bool allow_reconnect) {
  json message{{"type", static_cast<int>(MessageType::close)}};
  if (error) message["error"] = *error;
  // allowReconnect is written only when true; false is expressed by leaving it out.
  if (allow_reconnect) message["allowReconnect"] = true;
  return record(message);
}

}  // namespace quorvel::hub

#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace quorvel::http {

// JSON from clients (request bodies, hub records) nests at most this deep. Copying, comparing
// and writing a value recurse once per level, so an unbounded depth is a stack overflow away.
inline constexpr std::size_t kMaxJsonDepth = 64;

enum class JsonInputError {
  malformed,  // not JSON at all
  too_deep,   // JSON nested deeper than allowed
};

// Parses text that came from outside. The depth is checked by a first pass that keeps no
// value, so nothing deeper than `max_depth` is ever built; neither pass recurses.
std::variant<nlohmann::json, JsonInputError> parse_client_json(std::string_view text,
                                                                 std::size_t max_depth = kMaxJsonDepth);

// A client's value as it may appear in an error: short text, cut at a character boundary. A
// string gives its own text, anything else its JSON.
std::string cut_for_error(const nlohmann::json& value, std::size_t max_bytes = 64);

}  // namespace quorvel::http

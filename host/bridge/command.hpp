#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::bridge {

using Json = nlohmann::json;

// A command's failure: the one text the calling page receives. The host's own commands always
// fail with one of their fixed sentences.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

// A call whose named arguments do not decode: rejected before the command runs.
class ArgumentError : public std::runtime_error {
 public:
  explicit ArgumentError(const std::string& text) : std::runtime_error(text) {}
};

// One call from the page. Large byte arguments (a file's bytes) may travel beside the JSON as
// binary instead of as a JSON array of numbers; `binary` holds those by argument name.
struct Invocation {
  std::string window_label;
  std::string command;
  Json args = Json::object();
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> binary;
};

// Argument decoders: a missing key or a value of the wrong type throws ArgumentError.
std::string require_string(const Invocation& call, std::string_view key);
bool require_bool(const Invocation& call, std::string_view key);
std::map<std::string, std::string> require_string_map(const Invocation& call, std::string_view key);
// Accepts a JSON array of integers 0..255 or a binary argument of that name.
std::vector<std::uint8_t> require_bytes(const Invocation& call, std::string_view key);

}  // namespace quorvel::bridge

/*
 * Turns a call's named JSON arguments into C++ values. When an argument is missing or has the
 * wrong shape, it throws ArgumentError with a sentence naming the argument and the command, and
 * run_command passes that sentence to the page unchanged.
 */
#include "bridge/command.hpp"

namespace quorvel::bridge {
namespace {

const Json& require(const Invocation& call, std::string_view key) {
  // Checked on every lookup, so a call whose args are an array or a string fails here before any
  // key is searched.
  if (!call.args.is_object()) throw ArgumentError("the arguments of " + call.command + " must be an object");
  const auto found = call.args.find(key);
  if (found == call.args.end()) {
    throw ArgumentError("missing argument `" + std::string(key) + "` for " + call.command);
  }
  return *found;
}

[[noreturn]] void wrong_type(const Invocation& call, std::string_view key, const char* expected) {
  throw ArgumentError("argument `" + std::string(key) + "` of " + call.command + " must be " + expected);
}

}  // namespace

std::string require_string(const Invocation& call, std::string_view key) {
  const Json& value = require(call, key);
  if (!value.is_string()) wrong_type(call, key, "a string");
  return value.get<std::string>();
}

bool require_bool(const Invocation& call, std::string_view key) {
  const Json& value = require(call, key);
  if (!value.is_boolean()) wrong_type(call, key, "a boolean");
  return value.get<bool>();
}

std::map<std::string, std::string> require_string_map(const Invocation& call, std::string_view key) {
  const Json& value = require(call, key);
  if (!value.is_object()) wrong_type(call, key, "an object of strings");
  std::map<std::string, std::string> out;
  // Every value must be a string: {"a": 1} refuses the whole argument rather than skipping that
  // entry.
  for (const auto& [name, item] : value.items()) {
    if (!item.is_string()) wrong_type(call, key, "an object of strings");
    out.emplace(name, item.get<std::string>());
  }
  return out;
}

std::vector<std::uint8_t> require_bytes(const Invocation& call, std::string_view key) {
  // A binary entry of this name wins over any JSON value and is returned as a copy.
  if (const auto found = call.binary.find(key); found != call.binary.end()) return found->second;
  const Json& value = require(call, key);
  if (!value.is_array()) wrong_type(call, key, "an array of bytes");
  std::vector<std::uint8_t> out;
  out.reserve(value.size());
  for (const Json& item : value) {
    if (!item.is_number_integer()) wrong_type(call, key, "an array of bytes");
    const auto n = item.get<std::int64_t>();
    // Each item must be an integer from 0 to 255: [0, 255, 256] is refused at 256, and 1.5 fails
    // the integer test before this.
    if (n < 0 || n > 255) wrong_type(call, key, "an array of bytes");
    out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

}  // namespace quorvel::bridge

/*
 * Reads the host's start-up switches from the argument list. Two plain flags are found by exact,
 * case-sensitive match, and the compositing choice comes from the first compositing_flag argument
 * or else the environment value. A value that is missing or not understood gives the automatic
 * choice with an error text and no source, so start-up goes on.
 */
#include "app/arguments.hpp"

#include <algorithm>
#include <string>

namespace quorvel::app {

bool has_hidden_argument(std::span<const std::string_view> arguments) {
  return std::find(arguments.begin(), arguments.end(), "--hidden") != arguments.end();
}

bool has_automation_argument(std::span<const std::string_view> arguments) {
  return std::find(arguments.begin(), arguments.end(), "--automation") != arguments.end();
}

platform::CompositingRequest compositing_request(std::span<const std::string_view> arguments,
                                                 const char* environment_value) {
  using platform::compositing_flag;
  using platform::compositing_variable;
  const auto quoted = [](std::string_view text) { return "\"" + std::string(text) + "\""; };
  const std::string expected = "expected on, off or auto; the renderer decides";

  const auto flag = std::find_if(arguments.begin(), arguments.end(), [](std::string_view argument) {
    // Matches the bare flag or the flag followed directly by `=`, so a longer name such as the
    // flag plus extra letters is not taken; the index is in range because an argument equal to the
    // flag has already matched the first test, and any other argument that starts with it is
    // longer.
    return argument == compositing_flag ||
           (argument.starts_with(compositing_flag) && argument[compositing_flag.size()] == '=');
  });
  if (flag != arguments.end()) {
    // The bare flag carries no value: the result is the automatic choice with an empty source and
    // an error text.
    if (*flag == compositing_flag) {
      return {platform::CompositingChoice::automatic, {},
              std::string(compositing_flag) + " needs a value (" + std::string(compositing_flag) + "=on|off|auto); " +
                  "the renderer decides"};
    }
    // Everything after the `=` is the value; for the flag followed by `=off` it is `off`, which is
    // then parsed.
    const std::string_view value = flag->substr(compositing_flag.size() + 1);
    if (auto choice = platform::parse_compositing_choice(value)) {
      // A recognised value records the flag as its source, so the caller can tell that a
      // command-line argument decided it.
      return {*choice, std::string(compositing_flag), std::nullopt};
    }
    return {platform::CompositingChoice::automatic, {},
            std::string(compositing_flag) + " has the value " + quoted(value) + ", " + expected};
  }

  // A null pointer and an empty string are both treated as unset, and the function falls through
  // to the request's default.
  if (environment_value && *environment_value) {
    const std::string_view value = environment_value;
    if (auto choice = platform::parse_compositing_choice(value)) {
      return {*choice, std::string(compositing_variable), std::nullopt};
    }
    return {platform::CompositingChoice::automatic, {},
            std::string(compositing_variable) + " has the value " + quoted(value) + ", " + expected};
  }
  // Neither the flag nor the environment gave a value, so the request keeps its
  // default-constructed fields.
  return {};
}

}  // namespace quorvel::app

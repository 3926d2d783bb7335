#pragma once
#include <span>
#include <string_view>

namespace quorvel::app {

// True when an argument is exactly `--hidden` (case-sensitive, whole argument, no value).
// The scan stops at the first match.
bool has_hidden_argument(std::span<const std::string_view> arguments);

// True when a development build is started by the web driver for automated window tests.
bool has_automation_argument(std::span<const std::string_view> arguments);

}  // namespace quorvel::app

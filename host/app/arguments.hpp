#pragma once
#include <span>
#include <string_view>

#include "platform/compositing.hpp"

namespace quorvel::app {

// True when an argument is exactly `--hidden` (case-sensitive, whole argument, no value).
// The scan stops at the first match.
bool has_hidden_argument(std::span<const std::string_view> arguments);

// True when a development build is started by the web driver for automated window tests.
bool has_automation_argument(std::span<const std::string_view> arguments);

// The compositing choice forced by `--compositing=on|off|auto` (the first such argument) or,
// without one, by the environment variable's value (`environment_value` may be null; empty
// counts as unset). A value that is not understood is reported and leaves the choice to the
// renderer; it never stops the start.
platform::CompositingRequest compositing_request(std::span<const std::string_view> arguments,
                                                 const char* environment_value);

}  // namespace quorvel::app

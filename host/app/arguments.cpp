#include "app/arguments.hpp"

#include <algorithm>

namespace quorvel::app {

bool has_hidden_argument(std::span<const std::string_view> arguments) {
  return std::find(arguments.begin(), arguments.end(), "--hidden") != arguments.end();
}

bool has_automation_argument(std::span<const std::string_view> arguments) {
  return std::find(arguments.begin(), arguments.end(), "--automation") != arguments.end();
}

}  // namespace quorvel::app

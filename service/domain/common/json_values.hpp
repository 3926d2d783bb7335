#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvel::domain {

// A text column that may be empty, as JSON: the text, or null (never an empty string).
inline nlohmann::json text_or_null(const std::optional<std::string>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace quorvel::domain

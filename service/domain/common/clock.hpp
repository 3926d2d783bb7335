#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvel::domain {

// Wall-clock source, replaceable in tests so expiry rules can be checked without waiting.
using Clock = std::function<std::chrono::system_clock::time_point()>;

inline Clock system_clock() {
  return [] { return std::chrono::system_clock::now(); };
}

inline std::int64_t epoch_seconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// ISO 8601 in UTC with milliseconds, e.g. "2026-01-31T09:15:00.000Z".
std::string iso8601(std::chrono::system_clock::time_point t);

}  // namespace quorvel::domain

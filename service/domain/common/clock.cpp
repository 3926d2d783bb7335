/*
 * Formats a system_clock time as UTC ISO 8601 text with milliseconds: the millisecond count is
 * split into whole seconds for gmtime_r and a remainder for the fraction.
 */
#include "domain/common/clock.hpp"

#include <cstdio>
#include <ctime>

namespace quorvel::domain {

std::string iso8601(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

}  // namespace quorvel::domain

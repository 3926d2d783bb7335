#pragma once

#include <string_view>

namespace quorvel::http {

// One line per request on stderr: method, path without its query (queries may carry tokens),
// status and duration. Bodies and headers are never logged.
void log_request(std::string_view method, std::string_view target, int status, double milliseconds);
void log_error(std::string_view text);
void log_info(std::string_view text);

}  // namespace quorvel::http

/*
 * Small helpers on the transport-neutral request and response: header lookup and replacement,
 * splitting a target into path and query, percent-decoding and reading one query parameter.
 */
#include "http/message.hpp"

namespace quorvel::http {

namespace {
// A static so `header()` can return a reference even when the header is missing.
const std::string kEmpty;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Exact, case-sensitive comparison, so callers must pass the name in lower case.
const std::string& Request::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers) {
    if (name == lower_name) return value;
  }
  return kEmpty;
}

// Replaces the first entry with the same exact name, otherwise appends, so each name set through
// here appears only once.
void Response::set_header(std::string name, std::string value) {
  for (auto& [existing, current] : headers) {
    if (existing == name) {
      current = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

void split_target(Request& request) {
  auto mark = request.target.find('?');
  request.path = request.target.substr(0, mark);
  // Without '?' the query is empty, and `substr(0, npos)` keeps the whole target as the path.
  request.query = mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
}

bool percent_decode(std::string_view in, std::string& out, bool plus_is_space) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // An escape needs two more characters: "%4" at the end fails, while "%41" decodes to 'A'.
      if (i + 2 >= in.size()) return false;
      int hi = hex_value(in[i + 1]);
      int lo = hex_value(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return true;
}

std::string query_parameter(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    auto amp = query.find('&');
    auto pair = query.substr(0, amp);
    auto eq = pair.find('=');
    std::string key;
    // The first matching key wins: for "a=1&a=2" the value is "1". A key without '=' or with a
    // malformed value gives an empty string, the same as an absent one.
    if (percent_decode(pair.substr(0, eq), key, true) && key == name) {
      std::string value;
      if (eq != std::string_view::npos && percent_decode(pair.substr(eq + 1), value, true)) return value;
      return {};
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

}  // namespace quorvel::http

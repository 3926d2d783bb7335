#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::links {

// An absolute URL in the parser's normal form: lower-case scheme and host, dot segments
// removed, an empty web path written as "/".
struct WebUrl {
  std::string text;
  std::string scheme;
  // Without the square brackets of an IPv6 literal; empty when the URL has no authority.
  std::string host;
  bool is_web() const { return scheme == "http" || scheme == "https"; }
};

// Nothing when `text` is not an absolute URL. An http or https URL without a host is not one.
std::optional<WebUrl> parse_absolute_url(std::string_view text);

}  // namespace quorvel::links

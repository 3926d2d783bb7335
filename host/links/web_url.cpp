#include "links/web_url.hpp"

#include <arpa/inet.h>
#include <uriparser/Uri.h>

#include <cstdio>
#include <vector>

namespace quorvel::links {
namespace {

class ParsedUri {
 public:
  ParsedUri() = default;
  ParsedUri(const ParsedUri&) = delete;
  ParsedUri& operator=(const ParsedUri&) = delete;
  ~ParsedUri() {
    if (parsed_) uriFreeUriMembersA(&uri_);
  }

  bool parse(const std::string& text) {
    const char* error_pos = nullptr;
    parsed_ = uriParseSingleUriA(&uri_, text.c_str(), &error_pos) == URI_SUCCESS;
    return parsed_;
  }
  UriUriA& get() { return uri_; }

 private:
  UriUriA uri_{};
  bool parsed_ = false;
};

std::string range_text(const UriTextRangeA& range) {
  if (range.first == nullptr || range.afterLast == nullptr) return {};
  return std::string(range.first, range.afterLast);
}

bool is_c0_or_space(unsigned char c) { return c <= 0x20; }

// Page links arrive as people wrote them; like a browser's URL parser, trim the ends, drop
// tabs and line breaks, and percent-encode spaces and non-ASCII bytes so that such a link
// still parses instead of being refused.
std::string prepare(std::string_view text) {
  while (!text.empty() && is_c0_or_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c >= 0x80 || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}') {
      char encoded[4];
      std::snprintf(encoded, sizeof encoded, "%%%02X", c);
      out += encoded;
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::optional<WebUrl> parse_absolute_url(std::string_view raw) {
  const std::string text = prepare(raw);
  ParsedUri parsed;
  if (!parsed.parse(text)) return std::nullopt;
  UriUriA& uri = parsed.get();
  if (uri.scheme.first == nullptr) return std::nullopt;
  if (uriNormalizeSyntaxA(&uri) != URI_SUCCESS) return std::nullopt;

  WebUrl url;
  url.scheme = range_text(uri.scheme);
  url.host = range_text(uri.hostText);
  if (url.is_web() && url.host.empty()) return std::nullopt;

  int required = 0;
  if (uriToStringCharsRequiredA(&uri, &required) != URI_SUCCESS) return std::nullopt;
  std::vector<char> buffer(static_cast<std::size_t>(required) + 1);
  if (uriToStringA(buffer.data(), &uri, required + 1, nullptr) != URI_SUCCESS) return std::nullopt;
  url.text = buffer.data();

  if (uri.hostData.ip6 != nullptr) {
    // The parser writes IPv6 literals in full; the normal form is the compressed one (::1).
    char compressed[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET6, uri.hostData.ip6->data, compressed, sizeof compressed) == nullptr) return std::nullopt;
    const std::size_t open = url.text.find('[');
    const std::size_t close = url.text.find(']', open);
    if (open == std::string::npos || close == std::string::npos) return std::nullopt;
    url.text.replace(open + 1, close - open - 1, compressed);
    url.host = compressed;
  }

  if (url.is_web() && uri.pathHead == nullptr) {
    // "http://example.com" and "http://example.com/" name the same resource; write the path.
    const std::size_t authority = url.scheme.size() + 3;
    const std::size_t end = url.text.find_first_of("/?#", authority);
    url.text.insert(end == std::string::npos ? url.text.size() : end, "/");
  }
  return url;
}

}  // namespace quorvel::links

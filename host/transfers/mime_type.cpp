/*
 * Checks a media type string by walking it left to right with a position. It reads a token, a
 * slash and a token, then any number of parameters separated by ';', with spaces or tabs allowed
 * around them. For example, "text/plain; charset=utf-8" passes, while "text/", "text/plain;" and
 * "text/plain; a" fail.
 */
#include "transfers/mime_type.hpp"

#include <cstring>

namespace quorvel::transfers {
namespace {

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

std::size_t token(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && is_token_char(text[end])) ++end;
  return end;
}

std::size_t skip_space(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  return pos;
}

}  // namespace

bool is_valid_mime_type(std::string_view text) {
  std::size_t pos = token(text, 0);
  if (pos == 0 || pos >= text.size() || text[pos] != '/') return false;
  const std::size_t subtype = pos + 1;
  pos = token(text, subtype);
  if (pos == subtype) return false;

  while (true) {
    pos = skip_space(text, pos);
    if (pos == text.size()) return true;
    if (text[pos] != ';') return false;
    pos = skip_space(text, pos + 1);
    const std::size_t name = pos;
    pos = token(text, name);
    if (pos == name || pos >= text.size() || text[pos] != '=') return false;
    ++pos;
    // Inside a quoted value a backslash skips the next character, so \" does not close the value.
    // Bare controls other than tab are refused, and a missing closing quote fails.
    if (pos < text.size() && text[pos] == '"') {
      ++pos;
      while (pos < text.size() && text[pos] != '"') {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c == '\\') ++pos;
        else if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
        ++pos;
      }
      if (pos >= text.size()) return false;
      ++pos;
    } else {
      const std::size_t value = pos;
      pos = token(text, value);
      if (pos == value) return false;
    }
  }
}

}  // namespace quorvel::transfers

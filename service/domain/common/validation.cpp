/*
 * Byte-level helpers for user input: username and address shape, UTF-8 well-formedness, counting
 * and cutting code points, trimming and lowercasing. Every check uses fixed ASCII sets and no
 * locale, so bytes from 0x80 up are never trimmed or lowercased.
 */
#include "domain/common/validation.hpp"

#include <cstdint>

namespace quorvel::domain {

namespace {

bool lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool separator(char c) { return c == '.' || c == '_' || c == '-'; }

bool domain_label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

bool valid_username(std::string_view name) {
  if (name.size() < 3 || name.size() > 32) return false;
  // Checking both ends first also means index 0 always passes the loop as alphanumeric, so name[i
  // - 1] is only read when i is at least 1.
  if (!lower_alnum(name.front()) || !lower_alnum(name.back())) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (lower_alnum(c)) continue;
    // A separator must directly follow a letter or digit: "a.b_c" passes, while "a..b" and "a._b"
    // fail. Uppercase letters fail as well.
    if (!separator(c) || separator(name[i - 1])) return false;
  }
  return true;
}

bool valid_email(std::string_view email) {
  if (email.size() > 254) return false;
  auto at = email.find('@');
  // Exactly one '@', with a local part of 1 to 64 bytes, since `at` is the local part's length.
  if (at == std::string_view::npos || at == 0 || at > 64 || email.find('@', at + 1) != std::string_view::npos) return false;
  for (char c : email.substr(0, at)) {
    auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are allowed in the local part; only space, control bytes, DEL and these
    // specials are rejected.
    if (u <= 0x20 || u == 0x7f || c == '(' || c == ')' || c == ',' || c == ':' || c == ';' || c == '<' || c == '>' ||
        c == '[' || c == ']' || c == '\\' || c == '"')
      return false;
  }
  auto domain = email.substr(at + 1);
  if (domain.find('.') == std::string_view::npos) return false;
  std::size_t label = 0;
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    if (i == domain.size() || domain[i] == '.') {
      // Looping on to i == size closes the last label. label == 0 is tested first, so for a
      // non-empty label domain[i - 1] is its last byte and domain[i - label] its first. "a-b.com"
      // passes; "-ab.com", "ab-.com" and "a..com" fail.
      if (label == 0 || label > 63 || domain[i - 1] == '-' || domain[i - label] == '-') return false;
      label = 0;
    } else if (domain_label_char(domain[i])) {
      ++label;
    } else {
      return false;
    }
  }
  return true;
}

std::size_t text_length(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    // Counts every byte that is not a continuation byte (10xxxxxx), so the two-byte "é" counts
    // once. The count is only meaningful for well-formed UTF-8.
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++count;
  }
  return count;
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      extra = 1;
      code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      extra = 2;
      code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // The smallest value each length may encode, which rejects overlong forms: C0 80 decodes to 0,
    // below 0x80, and fails.
    static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += extra + 1;
  }
  return true;
}

std::string cut_text(std::string_view text, std::size_t max_length) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;
    // The cut falls just before the lead byte of character max_length + 1. "héllo" with 2 keeps
    // "hé", three bytes, and 0 keeps nothing.
    if (count == max_length) return std::string(text.substr(0, i));
    ++count;
  }
  return std::string(text);
}

std::string trim(std::string_view text) {
  auto begin = text.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(begin, end - begin + 1));
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace quorvel::domain

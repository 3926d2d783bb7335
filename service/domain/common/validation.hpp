#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::domain {

// 3 to 32 of: lowercase letters and digits, with single '.', '_' or '-' only between them.
bool valid_username(std::string_view username);

// A practical address check: one '@', a non-empty local part, a dotted domain of letters,
// digits and hyphens, no spaces or control characters, at most 254 bytes.
bool valid_email(std::string_view email);

// Number of Unicode code points of UTF-8 text.
std::size_t text_length(std::string_view text);

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or values past U+10FFFF.
bool valid_utf8(std::string_view text);

// At most `max_length` code points of UTF-8 text, never splitting a character.
std::string cut_text(std::string_view text, std::size_t max_length);

std::string trim(std::string_view text);
std::string ascii_lower(std::string_view text);

constexpr std::size_t kMinPasswordLength = 8;
constexpr std::size_t kMaxDisplayNameLength = 64;

}  // namespace quorvel::domain

#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::transfers::utf8 {

inline constexpr char32_t replacement = 0xFFFD;

struct Decoded {
  char32_t code_point;
  std::size_t length;  // bytes consumed, at least 1
  bool valid;
};

// Decodes the code point at `pos`. An ill-formed sequence yields U+FFFD and consumes its
// maximal subpart, so each bad sequence becomes exactly one replacement character.
Decoded decode(std::string_view text, std::size_t pos);

void append(std::string& out, char32_t code_point);

}  // namespace quorvel::transfers::utf8

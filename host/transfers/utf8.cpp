/*
 * Decodes one UTF-8 sequence under strict well-formedness rules and encodes a code point back into
 * UTF-8 bytes.
 */
#include "transfers/utf8.hpp"

namespace quorvel::transfers::utf8 {

Decoded decode(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t length = 0;
  char32_t value = 0;
  // Bounds for the second byte only: E0 needs at least A0 and F0 at least 90 to reject overlong
  // forms, ED allows at most 9F to exclude surrogates, and F4 allows at most 8F to stay within
  // U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {replacement, 1, false};
  }

  for (std::size_t i = 1; i < length; ++i) {
    // A sequence cut off at the end consumes the bytes read so far; E2 82 at the end of the text
    // yields length 2.
    if (pos + i >= text.size()) return {replacement, i, false};
    const unsigned char next = byte(pos + i);
    // Only the second byte has the narrowed range; later ones are plain continuation bytes.
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {replacement, i, false};
    // For E2 82 AC the value is 2, then 130, then 8364, which is U+20AC.
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length, true};
}

// The encoding length is chosen by range; 0xE7 becomes C3 A7.
void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace quorvel::transfers::utf8

/*
 * Turns a file name supplied by the page into one the save dialog may suggest, and turns a chosen
 * path back into UTF-8 text. sanitize_file_name decodes the name to code points, trims Unicode
 * white space, drops control characters and maps reserved punctuation to '_'. It then trims again,
 * re-encodes, and prefixes '_' when the part before the last dot is a reserved device name. An
 * empty result becomes the fixed fallback name.
 */
#include "transfers/file_name.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "transfers/utf8.hpp"

namespace quorvel::transfers {
namespace {

constexpr const char* fallback_name = "quorvel-ek";

// Unicode White_Space.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Covers the C0 controls, DEL and the C1 range U+0080 to U+009F.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_reserved_punctuation(char32_t c) {
  return c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' ||
         c == '\\' || c == '|';
}

std::vector<char32_t> decode_all(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto decoded = utf8::decode(text, pos);
    out.push_back(decoded.code_point);
    pos += decoded.length;
  }
  return out;
}

// Only ASCII letters are folded, so any other byte must match exactly.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool is_reserved_device_name(std::string_view stem) {
  static constexpr std::array<std::string_view, 22> names = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view name) { return equals_ascii_case_insensitive(stem, name); });
}

}  // namespace

std::string sanitize_file_name(std::string_view name) {
  const std::vector<char32_t> chars = decode_all(name);
  auto first = chars.begin();
  auto last = chars.end();
  while (first != last && is_white_space(*first)) ++first;
  while (last != first && is_white_space(*(last - 1))) --last;

  std::vector<char32_t> kept;
  for (auto it = first; it != last; ++it) {
    if (is_control(*it)) continue;
    kept.push_back(is_reserved_punctuation(*it) ? U'_' : *it);
  }

  // A second trim is needed because mapping punctuation and dropping controls can expose new
  // edges: "  ../etc/passwd" is ".._etc_passwd" at this point and then loses its leading dots.
  // Leading dashes are trimmed but trailing ones stay, so "-.-x-. " gives "x-".
  auto begin = kept.begin();
  auto end = kept.end();
  while (begin != end && (is_white_space(*begin) || *begin == U'.' || *begin == U'-')) ++begin;
  while (end != begin && (is_white_space(*(end - 1)) || *(end - 1) == U'.')) --end;
  if (begin == end) return fallback_name;

  std::string result;
  for (auto it = begin; it != end; ++it) utf8::append(result, *it);

  // rfind picks the last dot, so "con.tar.gz" has the stem "con.tar" and is kept, while "con.txt"
  // becomes "_con.txt".
  const std::size_t dot = result.rfind('.');
  const std::string_view stem = dot == std::string::npos ? std::string_view(result)
                                                         : std::string_view(result).substr(0, dot);
  if (is_reserved_device_name(stem)) return "_" + result;
  return result;
}

std::string target_path_to_string(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto decoded = utf8::decode(bytes, pos);
    // Valid sequences are copied byte for byte. Each ill-formed step, as long as decode reports
    // it, becomes one U+FFFD, so "\xc0\xaf" yields two.
    if (decoded.valid) {
      out.append(bytes, pos, decoded.length);
    } else {
      utf8::append(out, utf8::replacement);
    }
    pos += decoded.length;
  }
  return out;
}

}  // namespace quorvel::transfers

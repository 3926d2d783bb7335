/*
 * Parses a multipart/form-data body piece by piece and reports each part to a FormEvents listener.
 * feed appends each piece to a buffer and runs a state machine: preamble until the first
 * delimiter, then after_delimiter, headers and body for each part, until the closing delimiter
 * leads to epilogue; any error leads to failed, which ends the reading for good. Body bytes are
 * passed on as soon as they can no longer be the start of a delimiter, so only part headers and
 * less than a delimiter's length stay buffered. boundary_of and header_parameter read the
 * parameters of the Content-Type and Content-Disposition values.
 */
#include "domain/storage/multipart.hpp"

#include <string.h>

#include <algorithm>

#include "domain/common/validation.hpp"

namespace quorvel::domain::storage {

namespace {

// Bounds both one part's header block and how long the reader waits in the preamble for the first
// delimiter.
constexpr std::size_t kMaxPartHeaderBytes = 8 * 1024;

// The position is counted from the start of haystack, not from from; a from at or past the end
// gives npos.
std::size_t find_bytes(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
  if (from >= haystack.size()) return std::string_view::npos;
  const void* hit = ::memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
  return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data()) : std::string_view::npos;
}

std::string_view trim_view(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Parameters of a header value such as `form-data; name="file"; filename="a b.png"`.
// Quoted values may escape a character with a backslash.
std::optional<std::string> header_parameter(std::string_view value, std::string_view wanted) {
  // Parameters start after the first ';', so the leading token such as form-data is never taken as
  // one; for `form-data; name="file"; filename="a b.png"` and wanted filename, name is skipped and
  // "a b.png" is returned.
  std::size_t i = value.find(';');
  while (i != std::string_view::npos && i < value.size()) {
    ++i;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    std::size_t eq = value.find('=', i);
    // A parameter without '=' ends the search with nothing, even when the wanted one comes later.
    if (eq == std::string_view::npos) return std::nullopt;
    auto name = ascii_lower(std::string(trim_view(value.substr(i, eq - i))));
    std::size_t j = eq + 1;
    std::string parsed;
    if (j < value.size() && value[j] == '"') {
      ++j;
      while (j < value.size() && value[j] != '"') {
        // A backslash makes the next character literal, so \" stays inside the value.
        if (value[j] == '\\' && j + 1 < value.size()) ++j;
        parsed.push_back(value[j++]);
      }
      if (j >= value.size()) return std::nullopt;  // unterminated quote
      ++j;
    } else {
      std::size_t end = value.find(';', j);
      parsed = std::string(trim_view(value.substr(j, end == std::string_view::npos ? std::string_view::npos : end - j)));
      j = end == std::string_view::npos ? value.size() : end;
    }
    // Names are lowercased before comparing, so callers pass wanted in lowercase; the first match
    // wins.
    if (name == wanted) return parsed;
    i = value.find(';', j);
  }
  return std::nullopt;
}

}  // namespace

MultipartReader::MultipartReader(std::string boundary, FormEvents& events)
    : delimiter_("\r\n--" + std::move(boundary)), events_(events) {
  // The first delimiter has no line break before it: reading as if there were one lets every
  // delimiter be found the same way.
  buffer_ = "\r\n";
}

// Clears the buffer and keeps why for problem(); every later feed returns false.
bool MultipartReader::fail(std::string why) {
  state_ = State::failed;
  problem_ = std::move(why);
  buffer_.clear();
  return false;
}

std::optional<std::string> MultipartReader::boundary_of(std::string_view content_type) {
  auto type = ascii_lower(std::string(trim_view(content_type.substr(0, content_type.find(';')))));
  if (type != "multipart/form-data") return std::nullopt;
  auto boundary = header_parameter(content_type, "boundary");
  // Accepts 1 to 70 printable ASCII characters, space included.
  if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
  for (char c : *boundary) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return std::nullopt;
  }
  return boundary;
}

bool MultipartReader::read_headers(std::string_view block) {
  FormPart part;
  bool disposition = false;
  std::size_t start = 0;
  while (start < block.size()) {
    // The last line of the block has no CRLF of its own, since feed removes the blank line ending
    // the block.
    std::size_t end = block.find("\r\n", start);
    if (end == std::string_view::npos) end = block.size();
    auto line = block.substr(start, end - start);
    start = end + 2;
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return fail("A part header is not a 'Name: value' line.");
    auto name = ascii_lower(std::string(trim_view(line.substr(0, colon))));
    auto value = trim_view(line.substr(colon + 1));
    if (name == "content-disposition") {
      auto kind = ascii_lower(std::string(trim_view(value.substr(0, value.find(';')))));
      auto field = header_parameter(value, "name");
      if (kind != "form-data" || !field) return fail("A part is not a named form-data part.");
      disposition = true;
      part.name = *field;
      // If Content-Disposition repeats, the later one replaces the name and the file name.
      part.file_name = header_parameter(value, "filename");
    } else if (name == "content-type") {
      part.content_type = std::string(value);
    }
  }
  if (!disposition) return fail("A part has no Content-Disposition header.");
  // Set before the event so that a part it accepts leaves the reader in body.
  state_ = State::body;
  if (!events_.begin_part(part)) {
    state_ = State::failed;
    return false;
  }
  return true;
}

bool MultipartReader::feed(std::string_view bytes) {
  if (state_ == State::failed) return false;
  if (state_ == State::epilogue) return true;  // whatever follows the closing delimiter is ignored
  buffer_.append(bytes);
  std::string_view rest(buffer_);
  std::size_t used = 0;
  auto consume = [&](std::size_t n) {
    rest.remove_prefix(n);
    used += n;
  };
  for (;;) {
    if (state_ == State::preamble || state_ == State::body) {
      auto at = find_bytes(rest, delimiter_);
      if (at == std::string_view::npos) {
        // Keep what could be the start of a delimiter cut by the end of this piece.
        std::size_t safe = rest.size() >= delimiter_.size() ? rest.size() - (delimiter_.size() - 1) : 0;
        // With delimiter "\r\n--X" (5 bytes) and 10 unmatched bytes, safe is 6: those go to
        // part_data and the last 4 wait for the next piece.
        if (state_ == State::body && safe > 0 && !events_.part_data(rest.substr(0, safe))) {
          state_ = State::failed;
          return false;
        }
        // In the preamble nothing is consumed: the bytes stay until the first delimiter appears,
        // and more than 8 KiB of them fail.
        if (state_ == State::preamble && safe > kMaxPartHeaderBytes) return fail("The body does not start with its boundary.");
        if (state_ == State::preamble) safe = 0;
        consume(safe);
        break;
      }
      if (state_ == State::body) {
        // The CRLF before a delimiter belongs to the delimiter, so a part's data never ends with
        // it.
        if (at > 0 && !events_.part_data(rest.substr(0, at))) {
          state_ = State::failed;
          return false;
        }
        if (!events_.end_part()) {
          state_ = State::failed;
          return false;
        }
      }
      consume(at + delimiter_.size());
      state_ = State::after_delimiter;
    } else if (state_ == State::after_delimiter) {
      if (rest.size() < 2) break;
      // Two dashes right after the boundary make it the closing delimiter.
      if (rest.substr(0, 2) == "--") {
        state_ = State::epilogue;
        buffer_.clear();
        return true;
      }
      // Transport padding (spaces and tabs) may sit between a delimiter and its line break.
      std::size_t pad = 0;
      while (pad < rest.size() && (rest[pad] == ' ' || rest[pad] == '\t')) ++pad;
      if (pad + 2 > rest.size()) {
        // Short padding without its line break yet waits for more bytes; more than 64 padding
        // bytes fail.
        if (pad > 64) return fail("A boundary line is malformed.");
        break;
      }
      if (rest.substr(pad, 2) != "\r\n") return fail("A boundary line is malformed.");
      consume(pad + 2);
      state_ = State::headers;
    } else if (state_ == State::headers) {
      // A blank line right after the delimiter would be an empty header block.
      if (rest.substr(0, 2) == "\r\n") return fail("A part has no headers.");
      auto end = find_bytes(rest, "\r\n\r\n");
      if (end == std::string_view::npos) {
        if (rest.size() > kMaxPartHeaderBytes) return fail("A part's headers are too long.");
        break;
      }
      // The end was found but lies beyond the limit, as when one piece brings the whole block at
      // once.
      if (end > kMaxPartHeaderBytes) return fail("A part's headers are too long.");
      auto block = rest.substr(0, end);
      std::string copy(block);  // the events may not see the buffer change under them
      consume(end + 4);
      if (!read_headers(copy)) return false;
    } else {
      break;
    }
  }
  // Consumed bytes are erased once, after the loop, because erasing inside it would invalidate
  // rest.
  buffer_.erase(0, used);
  return true;
}

}  // namespace quorvel::domain::storage

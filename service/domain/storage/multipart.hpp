#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::domain::storage {

// One part of a multipart/form-data body, as its headers describe it.
struct FormPart {
  std::string name;
  std::optional<std::string> file_name;  // present for a file part
  std::string content_type;              // empty when the part names none
};

// Told about the parts as the body is read. Returning false stops the reading.
class FormEvents {
 public:
  virtual ~FormEvents() = default;
  virtual bool begin_part(const FormPart& part) = 0;
  virtual bool part_data(std::string_view bytes) = 0;
  virtual bool end_part() = 0;
};

// Reads a multipart/form-data body in pieces of any size without holding it: only a part's
// headers and a delimiter's worth of bytes are kept between pieces, so a file part of any
// length streams straight through to `part_data`.
class MultipartReader {
 public:
  MultipartReader(std::string boundary, FormEvents& events);

  // False when the body is malformed, a part's headers are too long, or an event refused;
  // nothing more may be fed after that.
  bool feed(std::string_view bytes);
  // True once the closing delimiter was read.
  bool complete() const { return state_ == State::epilogue; }
  bool failed() const { return state_ == State::failed; }
  // Why the body was refused as malformed (empty when an event refused it).
  const std::string& problem() const { return problem_; }

  // The boundary of a `multipart/form-data; boundary=...` content type, or nothing when the
  // type is another one or the boundary is not a valid one.
  static std::optional<std::string> boundary_of(std::string_view content_type);

 private:
  enum class State { preamble, after_delimiter, headers, body, epilogue, failed };

  bool fail(std::string why);
  bool read_headers(std::string_view block);

  std::string delimiter_;  // CRLF "--" boundary
  FormEvents& events_;
  State state_ = State::preamble;
  std::string buffer_;
  std::string problem_;
};

}  // namespace quorvel::domain::storage

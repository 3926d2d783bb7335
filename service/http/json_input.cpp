#include "http/json_input.hpp"

namespace quorvel::http {

namespace {

using nlohmann::json;

// Reads the events of a parse and keeps only the current depth; stops the parser as soon as a
// container opens one level too deep.
class DepthCheck : public nlohmann::json_sax<json> {
 public:
  explicit DepthCheck(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool too_deep() const { return too_deep_; }

 private:
  bool open() {
    if (++depth_ > max_depth_) too_deep_ = true;
    return !too_deep_;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t max_depth_;
  std::size_t depth_ = 0;
  bool too_deep_ = false;
};

}  // namespace

std::variant<json, JsonInputError> parse_client_json(std::string_view text, std::size_t max_depth) {
  DepthCheck check(max_depth);
  if (!json::sax_parse(text, &check)) return check.too_deep() ? JsonInputError::too_deep : JsonInputError::malformed;
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return JsonInputError::malformed;
  return value;
}

std::string cut_for_error(const json& value, std::size_t max_bytes) {
  std::string text = value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  // Back up to the start of a UTF-8 sequence so the cut never splits a character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  text += "...";
  return text;
}

}  // namespace quorvel::http

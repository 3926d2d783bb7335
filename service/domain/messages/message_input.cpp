#include "domain/messages/message_input.hpp"

#include <algorithm>
#include <charconv>

#include "domain/common/validation.hpp"
#include "domain/messages/messages.hpp"
#include "http/api_error.hpp"

namespace quorvel::domain {

namespace {

using http::ApiError;
using http::RequestContext;
using nlohmann::json;

constexpr std::size_t kMaxPreviewUrlLength = 2048;
constexpr std::size_t kMaxPreviewTextLength = 1000;

[[noreturn]] void input_invalid(const std::string& message, json metadata = json::object()) {
  throw ApiError(400, "messages.request_invalid", message, std::move(metadata));
}

bool web_url(const std::string& url) {
  auto lower = ascii_lower(url.substr(0, 8));
  return (lower.starts_with("http://") && url.size() > 7) || (lower.starts_with("https://") && url.size() > 8);
}

}  // namespace

// A count from the query: absent gives the default, a number outside the range is brought into
// it, anything that is not a whole number is refused.
int query_count(const RequestContext& ctx, const char* name, int fallback, int min, int max) {
  auto text = ctx.query(name);
  if (text.empty()) return fallback;
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size() || (error != std::errc() && error != std::errc::result_out_of_range)) {
    input_invalid(std::string("The query parameter '") + name + "' must be a whole number.", {{"parameter", name}});
  }
  if (error == std::errc::result_out_of_range) value = text.front() == '-' ? min : max;
  return static_cast<int>(std::clamp<long long>(value, min, max));
}

// Trimmed message text; `content_required` when empty, `content_invalid` when too long or not text.
std::string message_content(const RequestContext& ctx, bool carries_files) {
  auto content = trim(ctx.optional_string("content").value_or(""));
  if (!valid_utf8(content) || content.find('\0') != std::string::npos) {
    throw ApiError(400, "messages.content_invalid", "The message content is invalid.", {{"reason", "encoding"}});
  }
  if (content.empty() && !carries_files) {
    throw ApiError(400, "messages.content_required", "A message needs content or at least one attachment.");
  }
  if (text_length(content) > kMaxMessageLength) {
    throw ApiError(400, "messages.content_invalid", "The message content is invalid.",
                   {{"reason", "too_long"}, {"maxLength", kMaxMessageLength}});
  }
  return content;
}

// The preview card the client resolved, stored as given once its shape is right. Only web
// addresses are kept: the card is a link the client opens, and its image is loaded as is.
std::optional<std::string> link_preview(const RequestContext& ctx) {
  if (ctx.optional_bool("suppressLinkPreview") == true || !ctx.has("linkPreview")) return std::nullopt;
  const auto& given = ctx.body()["linkPreview"];
  if (!given.is_object()) input_invalid("The link preview must be an object.", {{"field", "linkPreview"}});
  auto url = given.find("url");
  if (url == given.end() || !url->is_string() || url->get<std::string>().size() > kMaxPreviewUrlLength ||
      !web_url(url->get<std::string>())) {
    input_invalid("The link preview needs the http or https address it describes.", {{"field", "linkPreview.url"}});
  }
  json stored = {{"url", *url}};
  for (const char* member : {"title", "description", "siteName", "imageUrl"}) {
    auto value = given.find(member);
    if (value == given.end() || value->is_null()) {
      stored[member] = nullptr;
      continue;
    }
    bool fits = value->is_string() && value->get<std::string>().size() <= kMaxPreviewUrlLength &&
                (std::string_view(member) == "imageUrl" ? web_url(value->get<std::string>())
                                                        : text_length(value->get<std::string>()) <= kMaxPreviewTextLength);
    if (!fits) input_invalid("A link preview field is invalid.", {{"field", std::string("linkPreview.") + member}});
    stored[member] = *value;
  }
  return stored.dump();
}

}  // namespace quorvel::domain

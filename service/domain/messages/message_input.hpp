#pragma once

#include <optional>
#include <string>

#include "http/router.hpp"

namespace quorvel::domain {

// What channel and conversation messages read from a request the same way.

// A count from the query: absent gives `fallback`, a number outside [min, max] is brought into
// it, anything that is not a whole number is refused (400 `messages.request_invalid`).
int query_count(const http::RequestContext& ctx, const char* name, int fallback, int min, int max);

// Trimmed message text; 400 `messages.content_required` when empty (unless files come with it),
// `messages.content_invalid` when too long or not text.
std::string message_content(const http::RequestContext& ctx, bool carries_files = false);

// The preview card the client resolved, as stored JSON text, or nothing when none was given or
// `suppressLinkPreview` is true; 400 `messages.request_invalid` when its shape is wrong.
std::optional<std::string> link_preview(const http::RequestContext& ctx);

}  // namespace quorvel::domain

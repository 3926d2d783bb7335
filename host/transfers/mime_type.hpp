#pragma once
#include <string_view>

namespace quorvel::transfers {

// A media type as HTTP writes it: type "/" subtype, then optional `; name=value` parameters
// (value a token or a quoted string).
bool is_valid_mime_type(std::string_view text);

}  // namespace quorvel::transfers

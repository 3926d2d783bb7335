#pragma once
#include <string_view>

namespace quorvel::config {

// The MIME type for an asset path, chosen from its extension.
std::string_view mime_type_for_path(std::string_view path);

}  // namespace quorvel::config

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::domain::storage {

struct ImageInfo {
  std::string content_type;  // what the bytes are, whatever the upload claimed
  int width = 0;
  int height = 0;
};

// Reads the picture's header with the format's own decoder (PNG, JPEG, WebP; GIF from its
// screen descriptor) from the first bytes of a file. Nothing when the bytes are not a picture
// in one of those formats or its header is damaged; only the header is decoded.
std::optional<ImageInfo> read_image_info(std::string_view head);

}  // namespace quorvel::domain::storage

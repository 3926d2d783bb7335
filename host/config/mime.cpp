/*
 * Maps an asset path to a MIME type by its last extension, compared without regard to case against
 * a fixed table, with application/octet-stream for anything unknown.
 */
#include "config/mime.hpp"

#include <array>
#include <utility>

namespace quorvel::config {

std::string_view mime_type_for_path(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".wasm", "application/wasm"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".webp", "image/webp"},
      {".txt", "text/plain"},
  }};
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot counts only after the last slash, so "/v1.2/app" has no extension, while "/app.tar.js"
  // yields ".js".
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const auto extension = path.substr(dot);
    for (const auto& [ext, type] : types) {
      if (extension.size() != ext.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < ext.size(); ++i) {
        char c = extension[i];
        // Only the request side is lowered; the table's extensions are already lower case, so
        // ".PNG" matches ".png".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ext[i]) { same = false; break; }
      }
      if (same) return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace quorvel::config

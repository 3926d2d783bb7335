#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::config {

// One entry of the embedded interface: the file's path (starting with '/') and its bytes
// compressed with Brotli.
struct AssetEntry {
  std::string_view path;
  std::span<const std::uint8_t> compressed;
};

struct ServedAsset {
  std::string path;       // the table key that was served
  std::string mime_type;
  std::string body;       // decompressed bytes
  bool fell_back = false; // the request did not name an entry and index.html was served
};

class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetEntry> entries);

  // The request path as the web view gives it (may carry a query, a fragment and percent
  // escapes). Root means /index.html; anything that is not an entry, including a path that
  // tries to climb out of the table, is answered with /index.html so that the interface's own
  // routes load the application page. Throws std::runtime_error when an entry cannot be
  // decompressed or index.html is missing.
  ServedAsset serve(std::string_view request_path) const;

  const AssetEntry* find(std::string_view key) const;
  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
};

// Turns a request path into a table key, or nothing when it is not a plain path inside the
// table (climbing segments, encoded separators, control characters).
std::optional<std::string> normalise_asset_path(std::string_view request_path);

std::string brotli_decompress(std::span<const std::uint8_t> compressed);

// The table generated from the built interface at build time.
const AssetTable& embedded_assets();

}  // namespace quorvel::config

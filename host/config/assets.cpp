/*
 * Serves the interface embedded at build time. A request path is cut at its query or fragment,
 * percent-decoded and checked segment by segment into a flat table key, then found by a linear
 * scan. Its Brotli bytes are decompressed into the body, with a MIME type chosen from the key. A
 * path that names no entry is answered with /index.html.
 */
#include "config/assets.hpp"

#include "config/mime.hpp"

#include <brotli/decode.h>

#include <memory>
#include <stdexcept>

namespace quorvel::config {
namespace {

// Value of one hex digit in either case, or -1 so the caller can refuse a malformed escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

AssetTable::AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

const AssetEntry* AssetTable::find(std::string_view key) const {
  for (const auto& entry : entries_) {
    if (entry.path == key) return &entry;
  }
  return nullptr;
}

std::optional<std::string> normalise_asset_path(std::string_view request_path) {
  // Query and fragment are cut before decoding, so an encoded %3F stays part of the path.
  const auto cut = request_path.find_first_of("?#");
  if (cut != std::string_view::npos) request_path = request_path.substr(0, cut);

  std::string decoded;
  decoded.reserve(request_path.size());
  for (std::size_t i = 0; i < request_path.size(); ++i) {
    char c = request_path[i];
    if (c == '%') {
      if (i + 2 >= request_path.size()) return std::nullopt;
      const int hi = hex_value(request_path[i + 1]);
      const int lo = hex_value(request_path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // Example: %2e gives 2*16+14 = 46, a '.', which the segment check below then treats like a
      // literal dot.
      c = static_cast<char>(hi * 16 + lo);
      // An encoded separator would let a segment hide a climb.
      if (c == '/' || c == '\\') return std::nullopt;
      // Skips the two digits just read; the loop's own increment passes the '%'.
      i += 2;
    }
    // Checked after decoding, so an escaped control character or backslash is refused too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') return std::nullopt;
    decoded += c;
  }

  if (decoded.empty() || decoded == "/") return std::string("/index.html");
  // Example: "a/b" becomes "/a/b", the form every table key has.
  if (decoded.front() != '/') decoded.insert(decoded.begin(), '/');

  // Reject any "." or ".." segment rather than resolving it: the table has flat keys.
  std::size_t start = 1;
  // Using <= lets a trailing slash yield an empty last segment, which is allowed: "/a/" checks "a"
  // and then "".
  while (start <= decoded.size()) {
    auto end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    const std::string_view segment(decoded.data() + start, end - start);
    if (segment == "." || segment == "..") return std::nullopt;
    start = end + 1;
  }
  return decoded;
}

std::string brotli_decompress(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) throw std::runtime_error("brotli decoder could not be created");

  std::string out;
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  std::uint8_t buffer[65536];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    // A full 64 KiB buffer asks for another round. Input that ends before the stream does, or that
    // is corrupt, is thrown as invalid.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    throw std::runtime_error("asset is not valid brotli data");
  }
}

ServedAsset AssetTable::serve(std::string_view request_path) const {
  ServedAsset served;
  const auto key = normalise_asset_path(request_path);
  // A path normalise_asset_path refuses is handled exactly like one with no entry.
  const AssetEntry* entry = key ? find(*key) : nullptr;
  if (!entry) {
    served.fell_back = true;
    entry = find("/index.html");
    if (!entry) throw std::runtime_error("the asset table has no /index.html");
  }
  served.path = std::string(entry->path);
  served.mime_type = std::string(mime_type_for_path(served.path));
  // Decompression runs on every request, and a bad entry throws from here.
  served.body = brotli_decompress(entry->compressed);
  return served;
}

}  // namespace quorvel::config

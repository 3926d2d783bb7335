/*
 * Tests the asset table. It serves brotli-compressed entries decompressed, with a MIME type.
 * Unknown or climbing paths fall back to /index.html. It throws when the index is missing or the
 * data is corrupt. Also checks MIME lookup by extension and the table built into the program.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/assets.hpp"
#include "config/mime.hpp"

namespace quorvel::config {
namespace {

// The buffer starts at brotli's worst-case size plus slack. The size is passed in and out, and the
// vector is trimmed to the bytes actually written.
std::vector<std::uint8_t> compress(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

class AssetTableTest : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> index_ = compress("<!doctype html><title>app</title>");
  std::vector<std::uint8_t> script_ = compress("console.log('hi')");
  std::vector<std::uint8_t> icon_ = compress("\x89PNG fake");
  std::vector<AssetEntry> entries_ = {
      {"/index.html", index_},
      {"/assets/index-abc.js", script_},
      {"/favicon.svg", icon_},
  };
  // Declared after the vectors it reads, so member initialisation builds the table from
  // already-filled entries.
  AssetTable table_{entries_};
};

TEST_F(AssetTableTest, ServesKnownPathsDecompressedWithTheirType) {
  struct Case {
    const char* request;
    const char* served;
    const char* mime;
    bool fell_back;
  };
  // An empty path and "/" both serve the index, query and fragment are stripped, and "%2D" is
  // decoded to '-' before lookup.
  const Case cases[] = {
      {"/", "/index.html", "text/html", false},
      {"", "/index.html", "text/html", false},
      {"/index.html", "/index.html", "text/html", false},
      {"/assets/index-abc.js", "/assets/index-abc.js", "text/javascript", false},
      {"/assets/index-abc.js?v=2#x", "/assets/index-abc.js", "text/javascript", false},
      {"/favicon.svg", "/favicon.svg", "image/svg+xml", false},
      {"/assets/index%2Dabc.js", "/assets/index-abc.js", "text/javascript", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const auto served = table_.serve(c.request);
    EXPECT_EQ(served.path, c.served);
    EXPECT_EQ(served.mime_type, c.mime);
    EXPECT_EQ(served.fell_back, c.fell_back);
  }
  EXPECT_EQ(table_.serve("/assets/index-abc.js").body, "console.log('hi')");
}

// Each request here names no entry once decoded. The list covers raw and encoded "..", encoded
// slashes, backslashes, "." segments, malformed or truncated escapes and an encoded NUL. All must
// get /index.html with fell_back set.
TEST_F(AssetTableTest, UnknownAndClimbingPathsFallBackToTheApplicationPage) {
  const char* requests[] = {
      "/servers/123/channels/456",  // an interface route
      "/missing.js",
      "/../index.html",
      "/assets/../../etc/passwd",
      "/%2e%2e/%2e%2e/etc/passwd",
      "/assets/%2E%2E/index-abc.js",
      "/assets%2f..%2findex-abc.js",
      "/assets\\..\\index.html",
      "/assets/./index-abc.js",
      "/bad%zzescape",
      "/trailing%2",
      "/nul%00byte",
  };
  for (const char* request : requests) {
    SCOPED_TRACE(request);
    const auto served = table_.serve(request);
    EXPECT_EQ(served.path, "/index.html");
    EXPECT_TRUE(served.fell_back);
    EXPECT_EQ(served.body, "<!doctype html><title>app</title>");
  }
}

// Errors surface from serve, not from construction. Without /index.html a fallback has nothing to
// serve, and bytes that are not brotli fail to decompress.
TEST(AssetTable, WithoutIndexOrWithCorruptDataReportsAnError) {
  std::vector<std::uint8_t> garbage = {1, 2, 3, 4, 5};
  std::vector<AssetEntry> no_index = {{"/a.js", garbage}};
  EXPECT_THROW(AssetTable(no_index).serve("/x"), std::runtime_error);
  std::vector<AssetEntry> corrupt = {{"/index.html", garbage}};
  EXPECT_THROW(AssetTable(corrupt).serve("/"), std::runtime_error);
}

// The extension is matched without regard to case ("CSS"), and a dot in a folder name does not
// count as an extension.
TEST(Mime, ChosenFromTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},         {"/a/b.js", "text/javascript"},
      {"/style.CSS", "text/css"},           {"/i.png", "image/png"},
      {"/f.svg", "image/svg+xml"},          {"/rnnoise.wasm", "application/wasm"},
      {"/noext", "application/octet-stream"}, {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& [path, mime] : cases) EXPECT_EQ(mime_type_for_path(path), mime) << path;
}

// Checks the table built into the program: it has an index page containing the root element, every
// path starts with '/', and every entry decompresses.
TEST(EmbeddedAssets, HoldTheBuiltInterface) {
  const auto& table = embedded_assets();
  ASSERT_NE(table.find("/index.html"), nullptr);
  const auto page = table.serve("/");
  EXPECT_NE(page.body.find("<div id=\"root\">"), std::string::npos);
  for (const auto& entry : table.entries()) {
    EXPECT_TRUE(entry.path.starts_with("/")) << entry.path;
    EXPECT_NO_THROW(brotli_decompress(entry.compressed)) << entry.path;
  }
}

}  // namespace
}  // namespace quorvel::config

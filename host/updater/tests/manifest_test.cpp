/*
 * Tests parse_manifest on update manifests and the errors it reports. In the platforms form, the
 * entry is chosen by a key built from the PlatformKey. In the flat form, url and signature sit at
 * the top level. Bad input must throw ManifestError, with a message that begins with a fixed text.
 */
#include <gtest/gtest.h>

#include "updater/manifest.hpp"

namespace quorvel::updater {
namespace {

// The target, arch and bundle type join into the lookup key "linux-x86_64-tar".
const PlatformKey linux_tar{"linux", "x86_64", "tar"};

TEST(Manifest, CurrentPlatformIsLinuxTar) {
  const PlatformKey platform = current_platform();
  EXPECT_EQ(platform.target, "linux");
  EXPECT_EQ(platform.bundle_type, "tar");
}

TEST(Manifest, PlatformsFormPrefersTheBundleKey) {
  // Only the full three-part key should be chosen, over both the two-part "linux-x86_64" entry and
  // another platform's entry.
  const auto release = parse_manifest(R"({
    "version": "v0.2.0", "notes": "Yenilikler", "pub_date": "2026-12-01T10:00:00+03:00",
    "platforms": {
      "darwin-x86_64-app": {"url": "https://d/mac.tar.gz", "signature": "mac"},
      "linux-x86_64": {"url": "https://d/plain.tar.gz", "signature": "plain"},
      "linux-x86_64-tar": {"url": "https://d/tar.tar.gz", "signature": "tar"}
    }})", linux_tar);
  // The "v" in "v0.2.0" is dropped in the printed version.
  EXPECT_EQ(release.version.to_string(), "0.2.0");
  EXPECT_EQ(release.notes, "Yenilikler");
  EXPECT_EQ(release.pub_date, "2026-12-01T10:00:00+03:00");
  EXPECT_EQ(release.url, "https://d/tar.tar.gz");
  EXPECT_EQ(release.signature, "tar");
}

// Without a "-tar" entry, the "linux-x86_64" key is used. Without platforms, the top-level url and
// signature are used. Absent notes and pub_date read as empty optionals.
TEST(Manifest, FallsBackToTargetAndArchThenToTheFlatForm) {
  const auto plain = parse_manifest(
      R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "https://d/p", "signature": "s"}}})", linux_tar);
  EXPECT_EQ(plain.url, "https://d/p");
  EXPECT_FALSE(plain.notes);
  EXPECT_FALSE(plain.pub_date);

  const auto flat = parse_manifest(
      R"({"version": "0.2.0", "notes": null, "pub_date": "2026-12-01T07:00:00Z", "url": "https://d/all", "signature": "s"})",
      linux_tar);
  EXPECT_EQ(flat.url, "https://d/all");
  EXPECT_EQ(flat.pub_date, "2026-12-01T07:00:00Z");
}

// Messages are checked only as prefixes. Malformed JSON, wrong value types, a version with two
// parts, a pub_date that is not a date and a platform entry without signature all count as
// deserialize failures. Top-level missing url or signature and a missing platform key get their
// own messages.
TEST(Manifest, InvalidManifestsSayWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "failed to deserialize update response:"},
      {"[]", "failed to deserialize update response:"},
      {R"({"url": "https://d/p", "signature": "s"})", "failed to deserialize update response:"},
      {R"({"version": "0.2", "url": "https://d/p", "signature": "s"})", "failed to deserialize update response:"},
      {R"({"version": 2, "url": "https://d/p", "signature": "s"})", "failed to deserialize update response:"},
      {R"({"version": "0.2.0", "pub_date": "yesterday", "url": "u", "signature": "s"})",
       "failed to deserialize update response:"},
      {R"({"version": "0.2.0", "notes": 5, "url": "u", "signature": "s"})", "failed to deserialize update response:"},
      {R"({"version": "0.2.0", "signature": "s"})", "the `url` field was not set on the updater response"},
      {R"({"version": "0.2.0", "url": "https://d/p"})", "the `signature` field was not set on the updater response"},
      {R"({"version": "0.2.0", "platforms": {"darwin-x86_64": {"url": "u", "signature": "s"},
                                              "windows-x86_64": {"url": "u", "signature": "s"}}})",
       "the platform `linux-x86_64-tar` was not found"},
      {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "u"}}})",
       "failed to deserialize update response:"},
  };
  for (const auto& [body, message] : cases) {
    try {
      parse_manifest(body, linux_tar);
      ADD_FAILURE() << "accepted: " << body;
    } catch (const ManifestError& e) {
      // rfind with position 0 is true only when the message starts with the expected text.
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace quorvel::updater

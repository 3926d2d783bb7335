/*
 * Tests the minisign verifier with keys and signatures made by a signer in test_packages.
 * parse_minisign_public_key reads a base64 key-file setting, and verify_minisign checks package
 * bytes against a base64-encoded signature file. Every mismatch or malformed input must throw
 * MinisignError.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "test_packages.hpp"
#include "updater/minisign.hpp"

namespace quorvel::updater {
namespace {

// Keys and signatures come from Debian's minisign tool, so these cases check the verifier
// against the files a release is really published with.
class MinisignTest : public ::testing::Test {
 protected:
  // key_ is parsed from signer_, so signer_ must stay declared first.
  const testing::MinisignKeys& signer_ = testing::release_keys();
  MinisignPublicKey key_ = parse_minisign_public_key(signer_.public_key_setting());
  std::vector<std::uint8_t> package_ = testing::make_tar_gz({{.path = "quorvel", .content = "binary", .mode = 0755}});

  void expect_rejected(std::span<const std::uint8_t> data, const std::string& signature, const char* why) {
    EXPECT_THROW(verify_minisign(key_, data, signature), MinisignError) << why;
  }
};

// The decoded key is 42 bytes: 2 algorithm bytes, an 8-byte key id at offset 2 and a 32-byte key
// at offset 10.
TEST_F(MinisignTest, TheSettingIsA152CharacterKeyFile) {
  EXPECT_EQ(signer_.public_key_setting().size(), 152u);
  const std::string text = signer_.public_key_bytes();
  const std::vector<std::uint8_t> raw(text.begin(), text.end());
  ASSERT_EQ(raw.size(), 42u);
  EXPECT_TRUE(std::equal(key_.key_id.begin(), key_.key_id.end(), raw.begin() + 2));
  EXPECT_TRUE(std::equal(key_.key.begin(), key_.key.end(), raw.begin() + 10));
}

TEST_F(MinisignTest, AcceptsPrehashedAndLegacySignatures) {
  for (const bool legacy : {false, true}) {
    const std::string signature = signer_.sign(package_, {.legacy = legacy});
    // In the decoded signature file, the second line is the base64 signature. Its first two bytes
    // name the algorithm: "ED" for prehashed, "Ed" for legacy.
    const std::string file = testing::unbase64(signature);
    const std::size_t line = file.find('\n') + 1;
    const std::string algorithm = testing::unbase64(file.substr(line, file.find('\n', line) - line)).substr(0, 2);
    EXPECT_EQ(algorithm, legacy ? "Ed" : "ED");
    EXPECT_NO_THROW(verify_minisign(key_, package_, signature)) << (legacy ? "legacy" : "prehashed");
  }
}

// Each case changes one thing: the data, the signing key, or the key id copied onto another key's
// signature. The last case edits the trusted comment, which the global signature covers.
TEST_F(MinisignTest, RejectsEveryMismatch) {
  const std::string signature = signer_.sign(package_);
  auto flipped = package_;
  flipped[flipped.size() / 2] ^= 0x01;
  expect_rejected(flipped, signature, "one flipped byte");

  const std::vector<std::uint8_t> truncated(package_.begin(), package_.end() - 1);
  expect_rejected(truncated, signature, "truncated package");

  const testing::MinisignKeys other;
  expect_rejected(package_, other.sign(package_), "another key (other key id)");
  expect_rejected(package_, testing::with_key_id_of(other.sign(package_), signer_), "matching key id, wrong key");
  expect_rejected(package_, testing::with_key_id_of(other.sign(package_, {.legacy = true}), signer_),
                  "matching key id, wrong key, legacy form");

  expect_rejected(package_, testing::with_trusted_comment(signature, "timestamp:1765800000\tfile:evil.tar.gz"),
                  "edited trusted comment");
}

// first_lines(n) keeps the first n lines of the decoded file. The cases cut it before the trusted
// comment or before the global signature, replace its first line, or use a signature line too
// short to hold a signature.
TEST_F(MinisignTest, MalformedSignatureFiles) {
  const std::string good = testing::unbase64(signer_.sign(package_));
  const auto first_lines = [&](int keep) {
    std::size_t end = 0;
    for (int i = 0; i < keep; ++i) end = good.find('\n', end) + 1;
    return good.substr(0, end);
  };
  const std::string cases[] = {
      "",
      "not base64 at all!",
      testing::base64("untrusted comment: x\n"),
      testing::base64(first_lines(2)),  // no trusted comment
      testing::base64(first_lines(3)),  // no global signature
      testing::base64("untrusted comment: x\nRWQ=\ntrusted comment: t\nAAAA\n"),
      testing::base64("something else\n" + good.substr(good.find('\n') + 1)),
  };
  for (const auto& signature : cases) expect_rejected(package_, signature, signature.c_str());
}

// The refused inputs are an empty setting, a bare key line without the comment line, a comment
// line alone, a wrong first line, and a key line holding only "Ed" plus 8 bytes.
TEST(MinisignPublicKey, RejectsWhatIsNotAKeyFile) {
  const std::string key_line = testing::base64(testing::release_keys().public_key_bytes());
  for (const std::string& setting :
       {std::string(""), key_line, testing::base64("untrusted comment: x\n"), testing::base64("no comment\n" + key_line),
        testing::base64("untrusted comment: x\n" + testing::base64("Ed" + std::string(8, 'k')) + "\n")}) {
    EXPECT_THROW(parse_minisign_public_key(setting), MinisignError) << setting;
  }
}

}  // namespace
}  // namespace quorvel::updater

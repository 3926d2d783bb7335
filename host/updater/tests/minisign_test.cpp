#include <gtest/gtest.h>

#include "test_packages.hpp"
#include "updater/minisign.hpp"

namespace quorvel::updater {
namespace {

class MinisignTest : public ::testing::Test {
 protected:
  testing::SigningKey signer_ = testing::make_signing_key();
  MinisignPublicKey key_ = parse_minisign_public_key(signer_.public_key_setting());
  std::vector<std::uint8_t> package_ = testing::make_tar_gz({{.path = "quorvel", .content = "binary", .mode = 0755}});

  void expect_rejected(std::span<const std::uint8_t> data, const std::string& signature, const char* why) {
    EXPECT_THROW(verify_minisign(key_, data, signature), MinisignError) << why;
  }
};

TEST_F(MinisignTest, TheSettingIsA152CharacterKeyFile) {
  EXPECT_EQ(signer_.public_key_setting().size(), 152u);
  EXPECT_EQ(key_.key_id, signer_.id);
  EXPECT_EQ(key_.key, signer_.public_key);
}

TEST_F(MinisignTest, AcceptsPrehashedAndLegacySignatures) {
  EXPECT_NO_THROW(verify_minisign(key_, package_, testing::sign(signer_, package_)));
  EXPECT_NO_THROW(verify_minisign(key_, package_, testing::sign(signer_, package_, {.prehashed = false})));
}

TEST_F(MinisignTest, RejectsEveryMismatch) {
  auto flipped = package_;
  flipped[flipped.size() / 2] ^= 0x01;
  expect_rejected(flipped, testing::sign(signer_, package_), "one flipped byte");

  const std::vector<std::uint8_t> truncated(package_.begin(), package_.end() - 1);
  expect_rejected(truncated, testing::sign(signer_, package_), "truncated package");

  const auto other = testing::make_signing_key();
  expect_rejected(package_, testing::sign(other, package_), "another key (other key id)");

  auto same_id_other_key = other;
  same_id_other_key.id = signer_.id;
  expect_rejected(package_, testing::sign(same_id_other_key, package_), "matching key id, wrong key");

  expect_rejected(package_,
                  testing::sign(signer_, package_,
                                {.trusted_comment = "timestamp:1765800000\tfile:evil.tar.gz",
                                 .globally_signed_comment = "timestamp:1765800000\tfile:quorvel-linux-x86_64.tar.gz"}),
                  "edited trusted comment");
}

TEST_F(MinisignTest, MalformedSignatureFiles) {
  const std::string good = decode_base64(testing::sign(signer_, package_));
  const auto lines_of = [&](int keep) {
    std::string out;
    std::size_t pos = 0;
    for (int i = 0; i < keep; ++i) {
      const std::size_t end = good.find('\n', pos);
      out += good.substr(pos, end - pos + 1);
      pos = end + 1;
    }
    return out;
  };
  const std::string cases[] = {
      "",
      "not base64 at all!",
      testing::base64("untrusted comment: x\n"),
      testing::base64(lines_of(2)),  // no trusted comment
      testing::base64(lines_of(3)),  // no global signature
      testing::base64("untrusted comment: x\nRWQ=\ntrusted comment: t\nAAAA\n"),
      testing::base64("something else\n" + good.substr(good.find('\n') + 1)),
  };
  for (const auto& signature : cases) expect_rejected(package_, signature, signature.c_str());
}

TEST(MinisignPublicKey, RejectsWhatIsNotAKeyFile) {
  const auto key = testing::make_signing_key();
  const std::string raw_line = decode_base64(key.public_key_setting()).substr(56);
  for (const std::string& setting :
       {std::string(""), std::string("RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3"),
        testing::base64("untrusted comment: x\n"), testing::base64("no comment\n" + raw_line),
        testing::base64("untrusted comment: x\n" + testing::base64("Ed" + std::string(8, 'k')) + "\n")}) {
    EXPECT_THROW(parse_minisign_public_key(setting), MinisignError) << setting;
  }
}

}  // namespace
}  // namespace quorvel::updater

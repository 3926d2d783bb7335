#include <gtest/gtest.h>

#include "domain/validation.hpp"

namespace quorvel::domain {
namespace {

TEST(UsernameRule, AcceptsOnlyLowercaseWordsJoinedBySingleSeparators) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"ada", true},
      {"a.b-c_d", true},
      {"user2024", true},
      {"abcdefghijklmnopqrstuvwxyz012345", true},    // 32
      {"abcdefghijklmnopqrstuvwxyz0123456", false},  // 33
      {"ab", false},
      {"", false},
      {"Ada", false},
      {".ada", false},
      {"ada.", false},
      {"a..b", false},
      {"a._b", false},
      {"a b", false},
      {"ada@x", false},
      {"çağrı", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_username(c.name), c.valid) << c.name;
}

TEST(EmailRule, AcceptsPlainAddressesAndRejectsMalformedOnes) {
  struct Case {
    const char* email;
    bool valid;
  };
  const Case cases[] = {
      {"ada@example.com", true},
      {"Ada.Lovelace+tag@mail.example.org", true},
      {"a@b.co", true},
      {"ada@example", false},
      {"@example.com", false},
      {"ada@", false},
      {"ada@@example.com", false},
      {"a@b@example.com", false},
      {"ada lovelace@example.com", false},
      {"ada@exa mple.com", false},
      {"ada@.example.com", false},
      {"ada@example..com", false},
      {"ada@-example.com", false},
      {"ada@example.com-", false},
      {"<ada>@example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_email(c.email), c.valid) << c.email;
}

TEST(TextLength, CountsCharactersNotBytes) {
  EXPECT_EQ(text_length("abc"), 3u);
  EXPECT_EQ(text_length("çğü"), 3u);
  EXPECT_EQ(text_length("😀x"), 2u);
}

}  // namespace
}  // namespace quorvel::domain

/*
 * Table-driven checks of the domain validation helpers: the username and email rules, UTF-8
 * well-formedness, counting characters, and cutting text to a number of characters. Each row goes
 * to the helper, and the row's input or label is streamed into the failure message so that a
 * failing case names itself.
 */
#include <gtest/gtest.h>

#include "domain/common/validation.hpp"

namespace quorvel::domain {
namespace {

// The 32 and 33 character rows put the length limit at 32. "ab" fails while "ada" passes, so the
// minimum is three. The separator rows show that a name may not start or end with '.', '-' or '_',
// and may not have two separators in a row, even of different kinds. Upper case and non-ASCII
// letters are rejected.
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

// Counts code points, not bytes: "çğü" is six bytes but three characters, and the four-byte emoji
// counts as one.
TEST(TextLength, CountsCharactersNotBytes) {
  EXPECT_EQ(text_length("abc"), 3u);
  EXPECT_EQ(text_length("çğü"), 3u);
  EXPECT_EQ(text_length("😀x"), 2u);
}

// Each rejected row breaks one decoding rule named by its label, while the empty string counts as
// well formed.
TEST(Utf8Rule, AcceptsWellFormedTextOnly) {
  struct Case {
    const char* label;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"ascii", "hello", true},
      {"two, three and four bytes", "çğ€😀", true},
      {"empty", "", true},
      {"stray continuation byte", "a\x80", false},
      {"truncated sequence at the end", "\xe2\x82", false},
      {"overlong slash", "\xc0\xaf", false},
      {"surrogate half", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"invalid lead byte", "\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_utf8(c.text), c.valid) << c.label;
}

// The limit is in characters, so cutting "çğüş" to 2 keeps its first four bytes and never splits a
// two-byte character. A limit of zero gives an empty string.
TEST(CutText, KeepsWholeCharacters) {
  EXPECT_EQ(cut_text("çğüş", 2), "çğ");
  EXPECT_EQ(cut_text("abc", 3), "abc");
  EXPECT_EQ(cut_text("abc", 0), "");
  EXPECT_EQ(cut_text("😀😀", 1), "😀");
}

}  // namespace
}  // namespace quorvel::domain

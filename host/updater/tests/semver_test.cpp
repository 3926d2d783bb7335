/*
 * Tests parse_semver, compare and to_string: a table of ordered pairs, texts that must be refused,
 * and the canonical printed form.
 */
#include <gtest/gtest.h>

#include "updater/semver.hpp"

namespace quorvel::updater {
namespace {

// Each pair is also compared in reverse, and the reverse must give the opposite sign.
TEST(SemVer, PrecedenceTable) {
  struct Case {
    const char* a;
    const char* b;
    int expected;  // sign of compare(a, b)
  };
  const Case cases[] = {
      {"1.0.0", "0.9.9", 1},
      {"0.1.4", "0.1.3", 1},
      {"0.10.0", "0.9.0", 1},
      {"0.1.3", "0.1.3", 0},
      {"v0.1.3", "0.1.3", 0},
      {"vv1.2.3", "1.2.3", 0},
      {"1.0.0-alpha", "1.0.0", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"0.1.4-rc.1", "0.1.3", 1},
      {"1.0.0-alpha-2", "1.0.0-alpha-10", 1},  // alphanumeric: compared as text
      {"1.2.3+build.5", "1.2.3", 1},           // build metadata only breaks ties
      {"1.2.3+build.5", "1.2.3+build.10", -1},
      {"1.2.3+b", "1.2.4", -1},
      {"1.2.3-rc.1+z", "1.2.3", -1},
      {"18446744073709551615.0.0", "18446744073709551614.9.9", 1},
  };
  for (const auto& c : cases) {
    const auto a = parse_semver(c.a);
    const auto b = parse_semver(c.b);
    ASSERT_TRUE(a && b) << c.a << " / " << c.b;
    const int sign = compare(*a, *b);
    // (sign > 0) - (sign < 0) reduces any result to -1, 0 or 1 before comparing.
    EXPECT_EQ((sign > 0) - (sign < 0), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(-((sign > 0) - (sign < 0)), (compare(*b, *a) > 0) - (compare(*b, *a) < 0)) << c.a << " vs " << c.b;
  }
}

// The refused texts include an uppercase V, surrounding spaces, a non-ASCII letter, 2^64 as the
// major number, leading zeros, empty identifiers and a missing core.
TEST(SemVer, RejectsWhatIsNotAVersion) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3+",
                           "1.2.3-a..b", "V1.2.3", "x1.2.3", "1.2.3 ", " 1.2.3", "1.2.3-ä", "v",
                           "18446744073709551616.0.0", "-1.2.3"}) {
    EXPECT_FALSE(parse_semver(text)) << text;
  }
}

TEST(SemVer, WritesTheCanonicalForm) {
  // The canonical form drops the leading "v" but keeps the pre-release and build parts.
  EXPECT_EQ(parse_semver("v1.2.3-rc.1+build.7")->to_string(), "1.2.3-rc.1+build.7");
  EXPECT_EQ(parse_semver("0.2.0")->to_string(), "0.2.0");
}

}  // namespace
}  // namespace quorvel::updater

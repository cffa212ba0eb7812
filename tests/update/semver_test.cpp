/*
 * Tests parse_semver and the order of the versions it yields. Accepted texts have to come back
 * unchanged from to_string, and ordering is checked along one ascending chain.
 */
#include "update/semver.hpp"

#include <gtest/gtest.h>

namespace velmora::update {
namespace {

TEST(SemVer, ParsesStrictGrammarAndWritesItBack) {
  // Leading zeros are kept in build metadata, as in "build.007", but refused in a numeric
  // pre-release part such as "1.2.3-01".
  for (const char* text : {"0.3.1-beta.0", "1.2.3", "10.20.30", "1.0.0-alpha-1.x.7+build.007",
                           "1.0.0+20130313144700"}) {
    auto v = parse_semver(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(v->to_string(), text);
  }
  for (const char* text :
       {"1.2", "v1.2.3", " 1.2.3", "1.2.3 ", "01.2.3", "1.2.3-01", "1.2.3-", "1.2.3+", "1.2.3-a..b",
        "1.2.3.4", "1.2.3-a_b", "", "1..3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semver(text)) << text;
  }
}

TEST(SemVer, PrecedenceChainThenBuildMetadata) {
  // Each neighbouring pair is compared both ways. Numeric parts compare as numbers, so beta.2
  // comes before beta.11. Build metadata takes part in the order here, although SemVer precedence
  // itself ignores it.
  const char* chain[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                         "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                         "1.0.0-rc.1",  "1.0.0",         "1.0.0+a",
                         "1.0.0+b",     "1.0.0+b.2",     "1.0.1",
                         "1.1.0",       "2.0.0",         "10.0.0"};
  for (size_t i = 0; i + 1 < std::size(chain); ++i) {
    auto lo = parse_semver(chain[i]), hi = parse_semver(chain[i + 1]);
    ASSERT_TRUE(lo && hi);
    EXPECT_LT(*lo, *hi) << chain[i] << " < " << chain[i + 1];
    EXPECT_FALSE(*hi < *lo);
  }
  EXPECT_EQ(*parse_semver("1.0.0+b.2"), *parse_semver("1.0.0+b.2"));
  // 1 and 01 are distinct build texts, so they must not compare equal, yet 9 still sorts before 10
  // by value.
  EXPECT_NE(*parse_semver("1.0.0+1"), *parse_semver("1.0.0+01"));
  EXPECT_LT(*parse_semver("1.0.0+9"), *parse_semver("1.0.0+10"));
  EXPECT_TRUE(parse_semver(kRunningVersion));
}

}  // namespace
}  // namespace velmora::update

/*
 * Checks the kernels that turn a column into a three-state mask with one entry per row: false,
 * true or null. The cases build small columns with the fixture helpers, run a comparison, range,
 * text or regex kernel, and compare the mask, rendered as a string by str, with a literal of the
 * same length. Null cells stay null through these kernels; is_null_mask and is_not_null_mask
 * answer every row, and and_into folds a mask into plain keep bytes. The last test checks a large
 * column against a per-row calculation.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "frame/compare.hpp"
#include "frame/mask.hpp"
#include "frame/text_match.hpp"
#include "kernel_fixtures.hpp"

namespace velmora::frame {
namespace {

using testing::f64s;
using testing::i64s;
using testing::texts;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Mask as a string: '0' false, '1' true, 'n' null.
std::string str(const NullableMask& m) {
  std::string s;
  // Null is tested first because only 0 and 1 map to a digit when added to '0'.
  for (std::size_t i = 0; i < m.size(); ++i)
    s += m[i] == kMaskNull ? 'n' : static_cast<char>('0' + m[i]);
  return s;
}

// A failed result becomes readable text, so a comparison with an expected mask fails with the
// message instead of dereferencing an error.
std::string str(const Result<NullableMask>& m) {
  if (!m) return "error: " + m.error().message;
  return str(*m);
}

TEST(CompareScalar, OperatorByValueMatrix) {
  // Cells: 1, NaN, null, 7, -0.0, +inf, split over chunks.
  Column c = f64s({1.0, kNaN, std::nullopt, 7.0, -0.0, kInf}, 4);
  struct Case {
    CompareOp op;
    double value;
    const char* mask;
  };
  // NaN equals itself and ranks above +inf, and both zeros are equal. So Gt 5 gives "01n101": NaN,
  // 7 and +inf pass, while 1 and -0.0 do not.
  const Case cases[] = {
      {CompareOp::Gt, 5, "01n101"},      {CompareOp::Gte, 7, "01n101"},
      {CompareOp::Lt, 5, "10n010"},      {CompareOp::Lte, 1, "10n010"},
      {CompareOp::Eq, 1, "10n000"},      {CompareOp::NotEq, 1, "01n111"},
      {CompareOp::Eq, 0.0, "00n010"},    {CompareOp::Eq, -0.0, "00n010"},
      {CompareOp::Eq, kNaN, "01n000"},   {CompareOp::NotEq, kNaN, "10n111"},
      {CompareOp::Lt, kNaN, "10n111"},   {CompareOp::Lte, kNaN, "11n111"},
      {CompareOp::Gt, kNaN, "00n000"},   {CompareOp::Gte, kNaN, "01n000"},
      {CompareOp::Gt, kInf, "01n000"},   {CompareOp::Lt, kInf, "10n110"},
      {CompareOp::Gte, -kInf, "11n111"}, {CompareOp::Lte, -0.0, "00n010"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(str(compare_scalar(c, k.op, k.value)), k.mask)
        << "op " << static_cast<int>(k.op) << " value " << k.value;
  }
}

TEST(CompareScalar, OtherColumnTypes) {
  // The first integer is 2^53 + 1, which a double cannot hold; it rounds to 2^53 and so equals the
  // operand.
  EXPECT_EQ(str(compare_scalar(i64s({9007199254740993, 3, std::nullopt}), CompareOp::Eq,
                               9007199254740992.0)),
            "10n");  // integers compare as the nearest double
  EXPECT_EQ(str(compare_scalar(testing::bools({true, false, std::nullopt}), CompareOp::Gt, 0.5)),
            "10n");
  // An untyped null column yields an all-null mask, whereas a text column compared with a number
  // is an error.
  EXPECT_EQ(str(compare_scalar(Column::nulls(DataType::Null, 3), CompareOp::Eq, 1)), "nnn");
  EXPECT_FALSE(compare_scalar(texts({"1"}), CompareOp::Eq, 1));
}

TEST(Between, InclusiveUnderTheTotalOrder) {
  Column c = f64s({1.0, kNaN, std::nullopt, 7.0, -0.0, 5.0, 10.0, kInf});
  EXPECT_EQ(str(between(c, 5, 10)), "00n10110");
  // Reversed bounds select nothing; they are not swapped.
  EXPECT_EQ(str(between(c, 10, 5)), "00n00000");
  EXPECT_EQ(str(between(c, 0.0, 1.0)), "10n01000");
  // An upper bound of NaN admits everything from 7 up, including +inf and NaN itself.
  EXPECT_EQ(str(between(c, 7, kNaN)), "01n10011");
  EXPECT_EQ(str(between(c, kNaN, kNaN)), "01n00000");
}

TEST(TextCompare, BytesExactAndLiteralAffixes) {
  Column c = texts({"abc", "ABC", "abc ", std::nullopt, "", "xabc", "ab"}, 3);
  EXPECT_EQ(str(text_compare(c, TextOp::Eq, "abc")), "100n000");
  EXPECT_EQ(str(text_compare(c, TextOp::NotEq, "abc")), "011n111");
  EXPECT_EQ(str(text_compare(c, TextOp::StartsWith, "ab")), "101n001");
  EXPECT_EQ(str(text_compare(c, TextOp::EndsWith, "abc")), "100n010");
  EXPECT_EQ(str(text_compare(c, TextOp::StartsWith, "")), "111n111");
  EXPECT_EQ(str(text_compare(c, TextOp::EndsWith, "")), "111n111");
  EXPECT_EQ(str(text_compare(c, TextOp::StartsWith, "abc.")), "000n000");  // not a pattern
  // A null is not an empty text, so comparing it with "" still gives null.
  EXPECT_EQ(str(text_compare(Column::nulls(DataType::Utf8, 2), TextOp::Eq, "")), "nn");
  EXPECT_FALSE(text_compare(i64s({1}), TextOp::Eq, "1"));
}

TEST(RegexContains, UnanchoredCaseAndUtf8) {
  Column c = texts({"abc", "xa-cx", "ABC", std::nullopt, "", "Ärger", "é", "line1\nline2"});
  struct Case {
    const char* pattern;
    bool ci;
    const char* mask;
  };
  // "^.$" matches the two-byte "é" because the dot takes a whole character, and "^" matches after
  // a newline only under (?m).
  const Case cases[] = {
      {"a.c", false, "110n0000"},     {"a.c", true, "111n0000"},
      {"(?i)abc", false, "101n0000"}, {"", false, "111n1111"},
      {"^ärger$", true, "000n0100"},  {"^.$", false, "000n0010"},
      {"^line2", false, "000n0000"},  {"(?m)^line2$", false, "000n0001"},
      {"\\$5", false, "000n0000"},
  };
  for (const Case& k : cases) {
    auto re = compile_regex(k.pattern, k.ci);
    ASSERT_TRUE(re) << k.pattern;
    EXPECT_EQ(str(regex_contains(c, **re)), k.mask) << k.pattern << " ci " << k.ci;
  }
  auto re = compile_regex("b");
  ASSERT_TRUE(re);
  auto m = regex_contains(c, **re);
  ASSERT_TRUE(m);
  negate_keep_nulls(*m);
  EXPECT_EQ(str(m), "011n1111");  // NotContains: nulls stay null
  EXPECT_FALSE(regex_contains(i64s({1}), **re));
}

TEST(RegexContains, InvalidPatternIsReported) {
  for (const char* bad : {"(", "a)", "[z-a]", "x{2,1}", "\\"}) {
    auto re = compile_regex(bad);
    ASSERT_FALSE(re) << bad;
    EXPECT_EQ(re.error().kind, ErrorKind::InvalidArgument);
    EXPECT_NE(re.error().message.find("invalid regular expression"), std::string::npos);
  }
}

TEST(Masks, NullTestsAndCombining) {
  Column c = f64s({1.0, kNaN, std::nullopt, 7.0}, 2);
  // NaN counts as a value here, not as a null.
  EXPECT_EQ(str(is_null_mask(c)), "0010");
  EXPECT_EQ(str(is_not_null_mask(c)), "1101");
  EXPECT_EQ(str(is_null_mask(Column::nulls(DataType::Null, 2))), "11");

  std::vector<std::uint8_t> keep = {1, 1, 1, 1, 0, 1};
  and_into(keep, *compare_scalar(c, CompareOp::Gt, 5));            // "01n1": null counts as false
  EXPECT_EQ(keep, (std::vector<std::uint8_t>{0, 1, 0, 1, 0, 1}));  // rows past the mask stay
  // An all-true mask changes nothing: rows already cleared are not set again.
  and_into(keep, NullableMask::filled(6, kMaskTrue));
  EXPECT_EQ(keep, (std::vector<std::uint8_t>{0, 1, 0, 1, 0, 1}));
  and_into(keep, NullableMask::filled(6, kMaskNull));
  EXPECT_EQ(keep, (std::vector<std::uint8_t>(6, 0)));
}

TEST(Masks, LargeColumnMatchesRowByRow) {
  // Several chunks with nulls, each cut into parallel blocks.
  std::vector<std::optional<double>> v;
  // Three chunks result, the last of 44,446 rows. Row 0 is null, row 1 holds 37 and passes, and
  // row 14 holds 518 and fails.
  for (int i = 0; i < 200'000; ++i)
    v.push_back(i % 13 == 0 ? std::nullopt : std::optional<double>((i * 37) % 1001));
  Column c = f64s(v, 77'777);
  auto m = compare_scalar(c, CompareOp::Lte, 500);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->size(), v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::uint8_t want = !v[i] ? kMaskNull : (*v[i] <= 500 ? kMaskTrue : kMaskFalse);
    ASSERT_EQ((*m)[i], want) << "row " << i;
  }
}

}  // namespace
}  // namespace velmora::frame

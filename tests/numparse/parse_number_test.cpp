/*
 * Checks the number readers of numparse against tables of literal texts: which texts each of the
 * four candidate formats accepts, and the exact double or 64-bit integer that comes out. The
 * integer table puts each text through parse_integer, check_number and parse_number together, so
 * their verdicts must agree, and the sentinel readers are tested on top of those. The later tests
 * turn to the format value itself: how it packs into a word and back, when two formats are equal,
 * and which separator bytes may build one.
 */
#include "numparse/parse_number.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "numparse/number_format.hpp"

namespace velmora::numparse {
namespace {

constexpr std::optional<double> X = std::nullopt;  // rejected

// The same text can be good under several formats with different values: "1,234" is 1234 where the
// comma groups and 1.234 where it marks the decimals.
struct Row {
  std::string text;
  std::optional<double> f1, f2, f3, f4;  // under the four candidates, in order
};

TEST(ParseNumber, CandidateFormatsTable) {
  // Grouping is strict: a first group of up to three digits, then groups of exactly three, so
  // "12,34" and "1234,567" are refused where the comma groups. A decimal mark needs a digit before
  // it but none after it: "5." is read and ".5" is not.
  const Row rows[] = {
      {"", X, X, X, X},
      {"  \t ", X, X, X, X},
      {" \t-42 \t", -42, -42, -42, -42},
      {"+7", 7, 7, 7, 7},
      {"-", X, X, X, X},
      {"+", X, X, X, X},
      {"+-1", X, X, X, X},
      {"--1", X, X, X, X},
      {"- 5", X, X, X, X},
      {"1e5", X, X, X, X},
      {"inf", X, X, X, X},
      {"NaN", X, X, X, X},
      {"$5", X, X, X, X},
      {"5%", X, X, X, X},
      {"1 234", X, X, X, X},
      {"1\u00A0234", X, X, X, X},
      {"1,234.56", X, 1234.56, X, X},
      {"1.234,56", X, X, X, 1234.56},
      {"1234,567", X, X, 1234.567, 1234.567},
      {"12,34", X, X, 12.34, 12.34},
      {"1,000,", X, X, X, X},
      {",000", X, X, X, X},
      {"1,,000", X, X, X, X},
      {"0,5", X, X, 0.5, 0.5},
      {"1,234", X, 1234, 1.234, 1.234},
      {"1.234", 1.234, 1.234, X, 1234},
      {"1.5", 1.5, 1.5, X, X},
      {"1,234,567.5", X, 1234567.5, X, X},
      {"12,345,678", X, 12345678, X, X},
      {"1.000.000", X, X, X, 1000000},
      {"-1.234,5", X, X, X, -1234.5},
      {"5.", 5, 5, X, X},
      {".5", X, X, X, X},
      {"-.5", X, X, X, X},
      {"007", 7, 7, 7, 7},
      {"\u0663", X, X, X, X},              // Arabic-Indic three
      {"\uFF11\uFF12", X, X, X, X},        // full-width digits
      {"\u00A012\u3000", 12, 12, 12, 12},  // Unicode White_Space is trimmed
      {"\u200B12", X, X, X, X},            // zero-width space is not White_Space
      // Correct rounding: accumulating in doubles would give ...992.
      {"9007199254740993.0000000001", 9007199254740994.0, 9007199254740994.0, X, X},
      {"0.30000000000000004", 0.30000000000000004, 0.30000000000000004, X, X},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("text: \"" + r.text + "\"");
    // Comparing optionals tests acceptance and value at once, because an empty one equals only
    // another empty one. The doubles are compared without a tolerance, so a result one rounding
    // step off fails.
    EXPECT_EQ(parse_number(r.text, kFormatPoint), r.f1);
    EXPECT_EQ(parse_number(r.text, kFormatPointComma), r.f2);
    EXPECT_EQ(parse_number(r.text, kFormatComma), r.f3);
    EXPECT_EQ(parse_number(r.text, kFormatCommaPoint), r.f4);
  }
}

TEST(ParseNumber, NegativeZeroKeepsItsSign) {
  for (NumberFormat f : kCandidateFormats) {
    auto v = parse_number("-0", f);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, 0.0);
    // 0.0 and -0.0 compare equal, so the check above cannot see a lost sign; signbit can.
    EXPECT_TRUE(std::signbit(*v));
  }
}

TEST(ParseNumber, EqualSeparatorsReadEveryOccurrenceAsDecimal) {
  // The braces build a format that is_usable_format turns down. The decimal role wins over
  // grouping: "1,234,5" then has two decimal marks and is refused.
  const NumberFormat both{true, ',', ','};
  EXPECT_EQ(parse_number("1,5", both), 1.5);
  EXPECT_EQ(parse_number("1,234,5", both), X);
  EXPECT_EQ(parse_number("1234", both), 1234);
}

TEST(ParseNumber, DigitsBeyondTheDoubleRange) {
  // Too large or too small is not a refusal. 1e400 lies past the largest double, about 1.8e308,
  // and reads as infinity with its sign, although the word "inf" is refused; a lone 1 in the 401st
  // decimal place reads as zero.
  const std::string huge = "1" + std::string(400, '0');
  EXPECT_EQ(parse_number(huge, kFormatPoint), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_number("-" + huge, kFormatComma), -std::numeric_limits<double>::infinity());
  const std::string tiny = "0." + std::string(400, '0') + "1";
  EXPECT_EQ(parse_number(tiny, kFormatPoint), 0.0);
}

TEST(ParseInteger, ExactFromTheDigits) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // The rows sit on both sides of each limit. The magnitude of kMin is 2^63, one more than kMax,
  // so a reader that builds the positive value first would lose it. 18446744073709551616 is 2^64,
  // which wraps to 0 in 64 bits, and the row with many leading zeros shows that the digit count
  // alone does not decide overflow.
  const struct {
    std::string text;
    NumberFormat format;
    std::optional<std::int64_t> want;
  } rows[] = {
      {"9223372036854775807", kFormatPoint, kMax},
      {"9223372036854775808", kFormatPoint, std::nullopt},  // 2^63 does not fit
      {"-9223372036854775808", kFormatPoint, kMin},
      {"-9223372036854775809", kFormatPoint, std::nullopt},
      {"18446744073709551616", kFormatPoint, std::nullopt},
      {"9007199254740993", kFormatPoint, 9007199254740993},  // above 2^53
      {"9,007,199,254,740,993", kFormatPointComma, 9007199254740993},
      {"0000000000000000000000000042", kFormatPoint, 42},
      {"3.000", kFormatPoint, 3},
      {"3.5", kFormatPoint, std::nullopt},
      {"1.000,00", kFormatCommaPoint, 1000},
      {"-0", kFormatPoint, 0},
      {"5.", kFormatPoint, 5},
      {"abc", kFormatPoint, std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(parse_integer(r.text, r.format), r.want);
    // whole is true only when the value is an integer that fits 64 bits: 9223372036854775808 is
    // accepted as a number, yet whole must be false, just as for 3.5. It is compared only for
    // accepted texts, so nothing is expected of it after "abc".
    bool whole = false;
    const bool accepted = check_number(r.text, r.format, &whole);
    EXPECT_EQ(accepted, parse_number(r.text, r.format).has_value());
    if (accepted) {
      EXPECT_EQ(whole, r.want.has_value());
    }
  }
}

TEST(ParseInteger, ExactFormCarriesBothValues) {
  auto n = parse_number_exact("9007199254740993", kFormatPoint);
  ASSERT_TRUE(n);
  // 2^53 + 1 lies midway between two doubles and rounds to the even one, 2^53, while the integer
  // keeps the last digit.
  EXPECT_EQ(n->value, 9007199254740992.0);
  EXPECT_EQ(n->integer, 9007199254740993);
  auto f = parse_number_exact("2,5", kFormatComma);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->value, 2.5);
  // A fraction empties only the integer part of the result; a refused text, as in the next check,
  // empties the whole result.
  EXPECT_EQ(f->integer, std::nullopt);
  EXPECT_EQ(parse_number_exact("2,5", kFormatPoint), std::nullopt);
}

TEST(ParseCellWithSentinels, SentinelsAreMatchedUntrimmed) {
  const SentinelSet sentinels{"N/A"};
  // A sentinel, a null cell and an unreadable text all give the same empty result, so a caller
  // cannot tell them apart by it.
  EXPECT_EQ(parse_cell_with_sentinels("N/A", sentinels, kFormatPoint), X);
  EXPECT_EQ(parse_cell_with_sentinels(std::nullopt, sentinels, kFormatPoint), X);
  EXPECT_EQ(parse_cell_with_sentinels("x", sentinels, kFormatPoint), X);
  EXPECT_EQ(parse_cell_with_sentinels(" 12 ", sentinels, kFormatPoint), 12);
  EXPECT_EQ(parse_cell_with_sentinels(" N/A", sentinels, kFormatPoint), X);
  EXPECT_EQ(parse_cell_with_sentinels("1,5", {}, kFormatComma), 1.5);
}

TEST(ParseCellWithSentinels, IntegerTarget) {
  const SentinelSet sentinels{"-"};
  EXPECT_EQ(parse_integer_cell_with_sentinels("-", sentinels, kFormatPoint), std::nullopt);
  EXPECT_EQ(parse_integer_cell_with_sentinels("12", sentinels, kFormatPoint), 12);
  EXPECT_EQ(parse_integer_cell_with_sentinels("12.5", sentinels, kFormatPoint), std::nullopt);
  // The 19 digits are far above 2^53, so a detour through a double would change the last ones.
  EXPECT_EQ(parse_integer_cell_with_sentinels("1.234.567.890.123.456.789", {}, kFormatCommaPoint),
            1234567890123456789);
  EXPECT_EQ(parse_integer_cell_with_sentinels(std::nullopt, {}, kFormatPoint), std::nullopt);
}

TEST(NumberFormat, WordFormAndEquality) {
  // The word holds the decimal byte in bits 16 to 23, the thousands byte in bits 8 to 15 and the
  // grouping flag in bit 0: 0x2E2C01 is '.', then ',', with grouping on.
  EXPECT_EQ(kFormatPoint.word(), 0x2E0000u);
  EXPECT_EQ(kFormatPointComma.word(), 0x2E2C01u);
  EXPECT_EQ(kFormatComma.word(), 0x2C0000u);
  EXPECT_EQ(kFormatCommaPoint.word(), 0x2C2E01u);
  for (NumberFormat f : kCandidateFormats) {
    EXPECT_EQ(NumberFormat::from_word(f.word()), f);
    EXPECT_EQ(NumberFormat::from_word(f.word())->word(), f.word());
  }
  // Without grouping the thousands byte is ignored.
  EXPECT_EQ((NumberFormat{false, ',', '.'}), kFormatPoint);
  EXPECT_EQ(NumberFormat::from_word(0x2E2C00), kFormatPoint);
  // With grouping on the thousands byte counts again, and the flag alone is enough to tell two
  // formats with the same decimal byte apart.
  EXPECT_NE((NumberFormat{true, '.', '.'}), kFormatPointComma);
  EXPECT_NE((NumberFormat{true, 0, '.'}), kFormatPoint);
  EXPECT_NE(kFormatPoint, kFormatComma);
}

// A separator the grammar also reads inside a number (decimal `1` made
// "100000000000000000001" read as 7.766e18) is refused where a format is built.
TEST(NumberFormat, SeparatorsThatAreNumberBytesAreRefused) {
  EXPECT_EQ(NumberFormat::from_word(0x310000), std::nullopt);  // decimal '1'
  // Going through string_view leaves out the closing zero byte of the literal, which a loop over
  // the array itself would visit.
  for (char c : std::string_view("0159+-eE \t\n\r\v\f")) {
    const auto b = static_cast<std::uint8_t>(c);
    // int(b) prints the byte as a number; streamed as it is, it would come out as a character, and
    // several of these are blanks.
    EXPECT_FALSE(is_usable_format(NumberFormat{false, 0, b})) << int(b);
    EXPECT_FALSE(is_usable_format(NumberFormat{true, b, '.'})) << int(b);
    EXPECT_EQ(NumberFormat::from_word(std::uint32_t{b} << 16), std::nullopt) << int(b);
    EXPECT_EQ(NumberFormat::from_word((std::uint32_t{b} << 8) | 0x2E0001u), std::nullopt) << int(b);
    // Without grouping the thousands byte plays no part.
    EXPECT_TRUE(NumberFormat::from_word((std::uint32_t{b} << 8) | 0x2E0000u)) << int(b);
  }
  EXPECT_FALSE(is_usable_format(NumberFormat{true, ',', ','}));
  EXPECT_TRUE(is_usable_format(NumberFormat{true, '\'', '.'}));
  EXPECT_TRUE(is_usable_format(NumberFormat{false, 0, 'x'}));
}

TEST(ColumnKind, NumberOnlyForIntegerAndFloatTypes) {
  EXPECT_EQ(column_kind(frame::DataType::Int64), ColumnKind::Number);
  EXPECT_EQ(column_kind(frame::DataType::Float64), ColumnKind::Number);
  EXPECT_EQ(column_kind(frame::DataType::Utf8), ColumnKind::Text);
  EXPECT_EQ(column_kind(frame::DataType::Bool), ColumnKind::Text);
  EXPECT_EQ(column_kind(frame::DataType::Null), ColumnKind::Text);
  // The blanks belong to the text, and both badges are five characters long.
  EXPECT_EQ(column_kind_badge(ColumnKind::Number), " NUM ");
  EXPECT_EQ(column_kind_badge(ColumnKind::Text), " TXT ");
}

}  // namespace
}  // namespace velmora::numparse

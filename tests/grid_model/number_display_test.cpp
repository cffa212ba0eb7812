// Number display: packing of the display setting, every mode's text, and
// thousands grouping.

#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "grid_model/number_display.hpp"

namespace velmora::grid {
namespace {

using Kind = NumberFormatKind;

// Each field has its own bit range and is checked by its effect on the whole packed value, so a
// field that spilled into its neighbour would fail here even if its own getter still read back
// correctly.
TEST(NumberDisplaySpec, PacksFieldsIntoTheirBits) {
  const NumberDisplaySpec s(2, Kind::Compact, true);
  // Decimals fill bits 0 to 31, the mode byte bits 32 to 39, and the thousands flag bit 40. With 2
  // decimals, Compact (code 1) and grouping on, the value is 0x10100000002.
  EXPECT_EQ(s.bits(), (std::uint64_t{1} << 40) | (std::uint64_t{1} << 32) | 2u);
  EXPECT_EQ(s.decimals(), 2);
  EXPECT_EQ(s.mode(), Kind::Compact);
  EXPECT_TRUE(s.thousands());

  // Negative decimals survive the round trip as a signed 32-bit field.
  const NumberDisplaySpec neg(-1, Kind::Overflow, false);
  // As a 32-bit field, -1 is 0xFFFFFFFF. Sign-extending it to 64 bits before packing would also
  // set the mode byte and the thousands bit; here only Overflow's code 3 may stand above the low
  // half.
  EXPECT_EQ(neg.bits(), (std::uint64_t{3} << 32) | 0xFFFFFFFFu);
  EXPECT_EQ(neg.decimals(), -1);
  EXPECT_FALSE(neg.thousands());
  EXPECT_EQ(NumberDisplaySpec::from_bits(neg.bits()), neg);

  // Unused high bits are dropped; an unknown mode byte shows as Default.
  const auto odd = NumberDisplaySpec::from_bits(~std::uint64_t{0});
  // Only the low 41 bits are kept, so two values that differ above bit 40 unpack to equal specs.
  EXPECT_EQ(odd.bits(), (std::uint64_t{1} << 41) - 1);
  // The raw byte stays readable through mode_code() while mode() falls back, so an unknown code is
  // not rewritten by unpacking.
  EXPECT_EQ(odd.mode_code(), 255);
  EXPECT_EQ(odd.mode(), Kind::Default);
  EXPECT_EQ(NumberDisplaySpec{}.bits(), 0u);
}

// Raw text and number are separate inputs because the formatter chooses between them. Rows with an
// empty raw and a non-empty result prove that the number was used; rows whose raw holds digits the
// double cannot hold prove that the text was.
struct Case {
  const char* raw;
  std::optional<double> number;
  // Selects the raw text only in Default mode with zero decimals: 5.0 marked integral still prints
  // "5.00" under kTwo, and 2.5 not marked integral prints "2" from the number although its raw is
  // "2.5".
  bool integral;
  NumberDisplaySpec spec;
  const char* want;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// without it a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << "raw=\"" << c.raw << "\" number=" << (c.number ? std::to_string(*c.number) : "none")
      << " integral=" << c.integral << " bits=" << c.spec.bits();
}

// Adds no state; it only ties the Case parameter to the suite name that the three instantiations
// below share.
class FormatCellNumber : public testing::TestWithParam<Case> {};

TEST_P(FormatCellNumber, Text) {
  const Case& c = GetParam();
  EXPECT_EQ(format_cell_number(c.raw, c.number, c.integral, c.spec), c.want);
}

const NumberDisplaySpec kIntGrouped(0, Kind::Default, true);
const NumberDisplaySpec kInt(0, Kind::Default, false);
const NumberDisplaySpec kTwoGrouped(2, Kind::Default, true);
const NumberDisplaySpec kTwo(2, Kind::Default, false);
// Zero decimals here does not mean no fraction: Compact and Exponent both print one fraction
// digit, as in "1.0K" and "1.2e4".
const NumberDisplaySpec kCompact(0, Kind::Compact, false);
const NumberDisplaySpec kExp(0, Kind::Exponent, false);
const NumberDisplaySpec kOverflow(0, Kind::Overflow, false);

// 9007199254740993 is 2^53 + 1, which a double rounds to ...992, so only the raw text can give the
// expected last digit. Rounding comes before grouping: 999.999 becomes 1000.00 and then
// "1,000.00". Negative zero loses its sign, unlike with printf. The check on decimals comes before
// the raw text path, so an integral "7" with -3 decimals still gives the marker.
INSTANTIATE_TEST_SUITE_P(
    Default, FormatCellNumber,
    testing::Values(
        // Whole numbers keep their exact text, grouped or not.
        Case{"-1234567", -1234567.0, true, kIntGrouped, "-1,234,567"},
        Case{"12", 12.0, true, kIntGrouped, "12"}, Case{"123", 123.0, true, kIntGrouped, "123"},
        Case{"1234", 1234.0, true, kIntGrouped, "1,234"},
        Case{"-123456", -123456.0, true, kIntGrouped, "-123,456"},
        Case{"12345678901234567890", 12345678901234567890.0, true, kIntGrouped,
             "12,345,678,901,234,567,890"},
        Case{"12345678901234567890", 12345678901234567890.0, true, kInt, "12345678901234567890"},
        Case{"9007199254740993", 9007199254740993.0, true, kInt, "9007199254740993"},
        Case{"", 5.0, true, kIntGrouped, ""}, Case{"", 5.0, true, kInt, ""},
        // A float column's whole value keeps its fraction text after the digits.
        Case{"1234.0", 1234.0, true, kIntGrouped, "1,234.0"},
        // Fixed decimals from the number.
        Case{"", 1234567.891, false, kTwoGrouped, "1,234,567.89"},
        Case{"", -1234567.891, false, kTwoGrouped, "-1,234,567.89"},
        Case{"", 999.999, false, kTwoGrouped, "1,000.00"},
        Case{"", 12.5, false, kTwoGrouped, "12.50"}, Case{"", -0.5, false, kTwo, "-0.50"},
        Case{"", 1234567.891, false, kTwo, "1234567.89"}, Case{"", 5.0, true, kTwo, "5.00"},
        // Exact ties round to even; 1.005 is stored below the tie.
        Case{"2.5", 2.5, false, kInt, "2"}, Case{"3.5", 3.5, false, kInt, "4"},
        Case{"0.5", 0.5, false, kInt, "0"},
        Case{"", 0.125, false, NumberDisplaySpec(2, Kind::Default, false), "0.12"},
        Case{"", 1.005, false, kTwo, "1.00"}, Case{"", 1234567.5, false, kIntGrouped, "1,234,568"},
        Case{"", -0.0, false, kTwo, "0.00"},
        Case{"", std::numeric_limits<double>::infinity(), false, kTwoGrouped, "inf"},
        Case{"", -std::numeric_limits<double>::infinity(), false, kTwoGrouped, "-inf"},
        Case{"", std::numeric_limits<double>::quiet_NaN(), false, kTwo, "nan"},
        // Decimals that cannot be a precision show the overflow marker.
        Case{"", 1.5, false, NumberDisplaySpec(-1, Kind::Default, false), "###"},
        Case{"", 1.5, false, NumberDisplaySpec(65536, Kind::Default, true), "###"},
        Case{"7", 7.0, true, NumberDisplaySpec(-3, Kind::Default, false), "###"}));

// Compact picks its unit before rounding: 999950 is 999.95 thousand, which rounds to "1000.0K" and
// does not move up to "1.0M". T is the last unit, so larger values just grow in front of it.
// Exponent does renormalise after rounding: 9.96 becomes 10.0 and is written "1.0e1". Its exponent
// has no plus sign and no zero padding.
INSTANTIATE_TEST_SUITE_P(
    OtherModes, FormatCellNumber,
    testing::Values(
        Case{"", 999.0, false, kCompact, "999.0"}, Case{"", 1000.0, false, kCompact, "1.0K"},
        Case{"", -2500000.0, false, kCompact, "-2.5M"}, Case{"", 3e12, false, kCompact, "3.0T"},
        Case{"", 0.0, false, kCompact, "0.0"}, Case{"", 999950.0, false, kCompact, "1000.0K"},
        Case{"", 4.56e9, false, kCompact, "4.6B"}, Case{"", -999.96, false, kCompact, "-1000.0"},
        Case{"", 2.5e15, false, kCompact, "2500.0T"},
        // Compact ignores decimals, thousands and the integral text.
        Case{"1234567", 1234567.0, true, NumberDisplaySpec(3, Kind::Compact, true), "1.2M"},
        Case{"", 12345.0, false, kExp, "1.2e4"}, Case{"", 0.00012, false, kExp, "1.2e-4"},
        Case{"", -3.0, false, kExp, "-3.0e0"}, Case{"", 0.0, false, kExp, "0.0e0"},
        Case{"", 9.96, false, kExp, "1.0e1"}, Case{"", 1.5e-300, false, kExp, "1.5e-300"},
        Case{"", 1e100, false, kExp, "1.0e100"},
        Case{"", std::numeric_limits<double>::infinity(), false, kExp, "inf"},
        Case{"", 1.0, false, kOverflow, "###"},
        Case{"123", 123.0, true, NumberDisplaySpec(2, Kind::Overflow, true), "###"}));

// A missing number wins over everything else: the raw text is ignored even when integral, and
// Overflow gives an empty string, not its marker.
INSTANTIATE_TEST_SUITE_P(NoNumber, FormatCellNumber,
                         testing::Values(Case{"abc", std::nullopt, false, kTwoGrouped, ""},
                                         Case{"123", std::nullopt, true, kIntGrouped, ""},
                                         Case{"1", std::nullopt, false, kCompact, ""},
                                         Case{"1", std::nullopt, false, kExp, ""},
                                         Case{"1", std::nullopt, false, kOverflow, ""}));

// Beyond the digits a double holds exactly, every further decimal is zero:
// long precisions must still print exactly that many, as printf does.
TEST(FormatCellNumberLong, ManyDecimalsMatchExactExpansion) {
  // 5e-324 is 2^-1074 and has exactly 1074 decimals, so 1100 runs past the end of its expansion
  // while 800 cuts it short.
  for (double v : {1.0 / 3, 123456.789, 5e-324, -2.0 / 7}) {
    for (int d : {17, 767, 800, 1100}) {
      // The 32 spare characters hold the sign, the integer digits, the point and snprintf's
      // terminator. The returned length leaves out the terminator, so the resize trims the string
      // to the printed text.
      std::string want(d + 32, '\0');
      want.resize(static_cast<std::size_t>(std::snprintf(want.data(), want.size(), "%.*f", d, v)));
      EXPECT_EQ(format_cell_number("", v, false, NumberDisplaySpec(d, Kind::Default, false)), want)
          << v << " with " << d << " decimals";
    }
  }
  // 65535 is the largest precision accepted; 65536 gives the marker in the Default cases above.
  // The expected size is "0." plus one character per decimal.
  const std::string widest =
      format_cell_number("", 0.25, false, NumberDisplaySpec(65535, Kind::Default, false));
  EXPECT_EQ(widest.size(), 2u + 65535u);
  EXPECT_EQ(widest.substr(0, 5), "0.250");
}

// Leading zeros count as ordinary digits, so "0001000" is grouped by length and not by value.
// Inputs here are bare digits; signs and fractions are covered through format_cell_number.
TEST(GroupThousands, InsertsCommasEveryThreeDigitsFromTheEnd) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"1", "1"},
      {"12", "12"},
      {"123", "123"},
      {"1234", "1,234"},
      {"123456", "123,456"},
      {"1234567", "1,234,567"},
      {"0001000", "0,001,000"},
  };
  for (const auto& [in, want] : cases)
    EXPECT_EQ(group_thousands(in), want) << in;
}

}  // namespace
}  // namespace velmora::grid

/*
 * Pins the text forms of frame values. display_float rounds for reading, while round_trip_float
 * and shortest_float must keep the exact double, the first without an exponent and the second in
 * as few characters as it can. Tables fix literal texts, and loops send extreme doubles through
 * parse_float64 and compare the result with the start value. exact_text and display_text are then
 * checked on whole Value objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "frame/field_parse.hpp"
#include "frame/value.hpp"

namespace velmora::frame {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DisplayFloat, Table) {
  struct Case {
    double v;
    const char* text;
  };
  // The limits sit between neighbouring rows: 0.0000015 takes exactly nine characters and stays as
  // it is, while 0.00000015 takes ten and becomes 1.5000e-7.
  const Case cases[] = {
      // whole and below 999999: one decimal
      {2, "2.0"},
      {3, "3.0"},
      {-12, "-12.0"},
      {-0.0, "-0.0"},
      {0, "0.0"},
      {999998, "999998.0"},
      // shortest text of at most 9 characters; whole numbers in exponent form
      {999999, "9.99999e5"},
      {-999999, "-9.99999e5"},
      {1000000, "1e6"},
      {123456789, "1.23456789e8"},
      {0.1, "0.1"},
      {0.125, "0.125"},
      {12345.678, "12345.678"},
      {0.0000001, "0.0000001"},
      {kNaN, "NaN"},
      {-kNaN, "NaN"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      // six fixed decimals, trailing zeros dropped, at least one kept
      {1.0 / 3.0, "0.333333"},
      {0.30000000000000004, "0.3"},
      {5.0000000001, "5.0"},
      {3.14159265358, "3.141593"},
      {-2.718281828, "-2.718282"},
      {0.0000015, "0.0000015"},
      {0.00000123456, "0.000001"},
      // exponent form with four decimals
      {123456789.123, "1.2346e8"},
      {1234567.891, "1.2346e6"},
      {1e15, "1.0000e15"},
      {0.00000015, "1.5000e-7"},
      {-1.5e-300, "-1.5000e-300"},
      {1e300, "1.0000e300"},
  };
  // Comparing text rather than numbers lets NaN match and tells -0.0 from 0.
  for (const Case& c : cases)
    EXPECT_EQ(display_float(c.v), c.text) << "value " << c.v;
}

TEST(RoundTripFloat, IsPositionalAndReadsBackExactly) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {{3, "3"},
                        {-0.0, "-0"},
                        {0.1, "0.1"},
                        {1e20, "100000000000000000000"},
                        {1e-7, "0.0000001"},
                        {123456789.123, "123456789.123"},
                        {0.30000000000000004, "0.30000000000000004"},
                        {kNaN, "NaN"},
                        {kInf, "inf"},
                        {-kInf, "-inf"}};
  for (const Case& c : cases)
    EXPECT_EQ(round_trip_float(c.v), c.text);
  // The last literal is 2^53 + 1, which no double holds; it rounds to 9007199254740992 before the
  // call, so that is the value tested.
  for (double v :
       {5e-324, 1.7976931348623157e308, -2.2250738585072014e-308, 1.0 / 3.0, 9007199254740993.0}) {
    std::string s = round_trip_float(v);
    // Even 5e-324 has to be written out, with 323 zeros between the point and the 5.
    EXPECT_EQ(s.find('e'), std::string::npos) << s;
    auto back = parse_float64(s);
    // ASSERT ends the test here, because the next line dereferences the result.
    ASSERT_TRUE(back) << s;
    EXPECT_EQ(*back, v) << s;
  }
}

TEST(ShortestFloat, IsTheShortestTextThatReadsBackExactly) {
  struct Case {
    double v;
    const char* text;
  };
  // The display rounds the first two (52.520007, 3.141593); the exact text never does.
  const Case cases[] = {{52.5200066, "52.5200066"},
                        {3.14159265, "3.14159265"},
                        {3, "3"},
                        {-0.0, "-0"},
                        {1e20, "1e20"},
                        {5e-7, "5e-7"},
                        {123456789.123, "123456789.123"},
                        {kNaN, "NaN"},
                        {-kInf, "-inf"}};
  for (const Case& c : cases)
    EXPECT_EQ(shortest_float(c.v), c.text);
  // 0.1 + 0.2 gives 0.30000000000000004, so any rounding to 0.3 would fail the read-back.
  for (double v : {5e-324, 1.7976931348623157e308, 1.0 / 3.0, 0.1 + 0.2, -123.456e-200}) {
    const std::string s = shortest_float(v);
    // The positional text is only an upper bound on length; the table above pins the shortest
    // forms.
    EXPECT_LE(s.size(), round_trip_float(v).size()) << s;
    auto back = parse_float64(s);
    ASSERT_TRUE(back) << s;
    EXPECT_EQ(*back, v) << s;
  }
  // Where the display already reads back exactly it is what leaves the program.
  EXPECT_EQ(exact_text(Value{2.0}), "2.0");
  EXPECT_EQ(exact_text(Value{0.0001}), "0.0001");
  // The display, 52.520007, reads back as another double, so the shortest text takes over.
  EXPECT_EQ(exact_text(Value{52.5200066}), "52.5200066");
  // 1.0000e20 is longer than 1e20 but reads back exactly, so the display form stays.
  EXPECT_EQ(exact_text(Value{1e20}), "1.0000e20");
  EXPECT_EQ(exact_text(Value{std::int64_t{-7}}), "-7");
  EXPECT_EQ(exact_text(Value{std::string_view("x")}), "x");
}

TEST(DisplayText, EveryValueKind) {
  EXPECT_EQ(display_text(Value{}), "");
  EXPECT_EQ(display_text(Value{true}), "true");
  EXPECT_EQ(display_text(Value{false}), "false");
  // The minimum is built by subtraction because 9223372036854775808 does not fit in int64.
  EXPECT_EQ(display_text(Value{std::int64_t{-9223372036854775807 - 1}}), "-9223372036854775808");
  EXPECT_EQ(display_text(Value{std::int64_t{1234567}}), "1234567");
  EXPECT_EQ(display_text(Value{2.0}), "2.0");
  EXPECT_EQ(display_text(Value{std::string_view("  as is\t")}), "  as is\t");
}

}  // namespace
}  // namespace velmora::frame

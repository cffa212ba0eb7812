/*
 * Checks the casts among text, integer, float and boolean columns, above all at the values that
 * have no counterpart in the target type and must turn into null. Fixtures build a column from
 * optionals, in several chunks where a size is passed, and the cast yields another column with its
 * rows in the same places. Two helpers read a result back into optionals, so that a whole column,
 * nulls included, compares in one step. The later tests chain casts and expect the starting values
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "frame/cast.hpp"
#include "frame/field_parse.hpp"
#include "kernel_fixtures.hpp"

namespace velmora::frame {
namespace {

using testing::bools;
using testing::f64s;
using testing::i64s;
using testing::texts;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// As a double this rounds up to 2^63, which is already out of range, so a float's upper bound has
// to be tested as below 2^63, not as at most kMax.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A wrong column type is reported by the EXPECT but does not stop the helper; std::get then throws
// at the first cell that is not null.
std::vector<std::optional<std::int64_t>> ints_of(const Column& c) {
  EXPECT_EQ(c.type(), DataType::Int64);
  std::vector<std::optional<std::int64_t>> out;
  for (std::size_t i = 0; i < c.size(); ++i) {
    Value v = c.value(i);
    out.push_back(is_null(v) ? std::nullopt : std::optional(std::get<std::int64_t>(v)));
  }
  return out;
}

std::vector<std::optional<std::string>> texts_of(const Column& c) {
  EXPECT_EQ(c.type(), DataType::Utf8);
  std::vector<std::optional<std::string>> out;
  for (std::size_t i = 0; i < c.size(); ++i) {
    Value v = c.value(i);
    // The cell is a view, so its bytes are copied into a string; the result can then outlive a
    // column passed in as a temporary.
    out.push_back(is_null(v) ? std::nullopt
                             : std::optional(std::string(std::get<std::string_view>(v))));
  }
  return out;
}

// Truncation goes towards zero, so -2.9 gives -2 and not -3. The range is lopsided: -2^63 fits
// while 2^63 does not, and the largest double below 2^63 is 1024 less than it.
TEST(CastToInt64, FromFloatTruncatesAndNullsWhatDoesNotFit) {
  struct Case {
    double in;
    std::optional<std::int64_t> out;
  };
  const Case cases[] = {
      {kNaN, std::nullopt},
      {kInf, std::nullopt},
      {-kInf, std::nullopt},
      {9223372036854775808.0, std::nullopt},  // 2^63 does not fit
      {1e19, std::nullopt},
      {-9223372036854775808.0, kMin},  // -2^63 does
      {-9.3e18, std::nullopt},
      {9223372036854774784.0, 9223372036854774784},  // largest double below 2^63
      {2.9, 2},
      {-2.9, -2},
      {-0.0, 0},
      {9007199254740993.0, 9007199254740992},  // the double already rounded
  };
  std::vector<std::optional<double>> in;
  std::vector<std::optional<std::int64_t>> want;
  for (const Case& c : cases) {
    in.push_back(c.in);
    want.push_back(c.out);
  }
  // A null in the input stays null, beside the values that become null because they do not fit.
  in.push_back(std::nullopt);
  want.push_back(std::nullopt);
  Column out = cast_to_int64(f64s(in, 5));
  EXPECT_EQ(ints_of(out), want);
  // Thirteen rows cut by 5 make chunks of 5, 5 and 3, and the cast keeps that layout. The seven
  // nulls are NaN, both infinities, 2^63, 1e19, -9.3e18 and the input's own null.
  EXPECT_EQ(out.chunk_count(), 3u);
  EXPECT_EQ(out.null_count(), 7u);
}

// 9007199254740993 is 2^53 + 1, which a detour through double would turn into ...992. The parse
// takes a leading plus and leading zeros, but a fraction, an exponent, a leading space, an empty
// cell or an overflow gives null.
TEST(CastToInt64, FromTextIsExact) {
  Column out = cast_to_int64(
      texts({"9007199254740993", "-9223372036854775808", "9223372036854775807",
             "9223372036854775808", "1.5", "1e3", " 1", "+42", "", std::nullopt, "007"}));
  EXPECT_EQ(ints_of(out), (std::vector<std::optional<std::int64_t>>{
                              9007199254740993, kMin, kMax, std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt, 42, std::nullopt, std::nullopt, 7}));
}

TEST(CastToFloat64, FromEveryType) {
  Column from_text =
      cast_to_float64(texts({"1.5", "-inf", "NaN", "1e3", " 2", "abc", std::nullopt, ".5"}));
  ASSERT_EQ(from_text.type(), DataType::Float64);
  std::vector<Value> want = {1.5, -kInf, kNaN, 1000.0, {}, {}, {}, 0.5};
  for (std::size_t i = 0; i < want.size(); ++i) {
    Value got = from_text.value(i);
    // NaN compares unequal to itself, so this row cannot go through the equality check below.
    if (i == 2) {
      EXPECT_TRUE(std::isnan(std::get<double>(got)));
    } else {
      EXPECT_EQ(got, want[i]) << "row " << i;
    }
  }
  Column from_int = cast_to_float64(i64s({kMin, std::nullopt, 3}));
  // -2^63 is a power of two, so the smallest integer becomes a double without rounding.
  EXPECT_EQ(from_int.value(0), Value(-9223372036854775808.0));
  EXPECT_TRUE(from_int.is_null(1));
  EXPECT_EQ(from_int.value(2), Value(3.0));
  Column from_bool = cast_to_float64(bools({true, false, std::nullopt}));
  EXPECT_EQ(from_bool.value(0), Value(1.0));
  EXPECT_EQ(from_bool.value(1), Value(0.0));
  EXPECT_TRUE(from_bool.is_null(2));
  // A column of type Null has no values to convert, yet the result must carry the Float64 type and
  // keep its four rows.
  Column from_null = cast_to_float64(Column::nulls(DataType::Null, 4));
  EXPECT_EQ(from_null.type(), DataType::Float64);
  EXPECT_EQ(from_null.null_count(), 4u);
}

// Floats are written without an exponent, with just enough digits to read back as the same double:
// 1e20 becomes 21 digits and 0.1 stays short.
TEST(CastToString, RoundTripsFloatsAndKeepsNulls) {
  const std::vector<std::optional<double>> values = {
      0.1, 123456789.123, 1e20, 1e-7, 0.30000000000000004, -0.0, 5e-324, kInf, std::nullopt, 3};
  Column text = cast_to_string(f64s(values, 4));
  auto got = texts_of(text);
  // Entry 6 is 5e-324, whose long text is compared with itself here; its value is checked by the
  // cast back below.
  EXPECT_EQ(got, (std::vector<std::optional<std::string>>{
                     "0.1", "123456789.123", "100000000000000000000", "0.0000001",
                     "0.30000000000000004", "-0", got[6], "inf", std::nullopt, "3"}));
  Column back = cast_to_float64(text);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i]) {
      EXPECT_TRUE(back.is_null(i));
    } else {
      EXPECT_EQ(std::get<double>(back.value(i)), *values[i]) << *got[i];
      // -0.0 == 0.0 holds, so the sign of zero needs a check of its own.
      EXPECT_EQ(std::signbit(std::get<double>(back.value(i))), std::signbit(*values[i]));
    }
  }
  EXPECT_EQ(texts_of(cast_to_string(i64s({kMin, 0, std::nullopt, kMax}))),
            (std::vector<std::optional<std::string>>{"-9223372036854775808", "0", std::nullopt,
                                                     "9223372036854775807"}));
  EXPECT_EQ(texts_of(cast_to_string(bools({true, std::nullopt, false}))),
            (std::vector<std::optional<std::string>>{"true", std::nullopt, "false"}));
}

TEST(CastToString, LargeColumnAcrossBlocks) {
  // Formatting runs in parallel blocks whose bytes are stitched together.
  std::vector<std::optional<std::int64_t>> v;
  for (std::int64_t i = 0; i < 100'000; ++i)
    v.push_back(i % 1000 == 999 ? std::nullopt : std::optional(i * 7919 - 300'000));
  // Chunks of 70,000 and 30,000 rows. The values start at -300000, turn positive at row 38 and
  // grow to nine digits, so the text lengths vary and a block stitched at a wrong offset would
  // change the numbers read back.
  Column text = cast_to_string(i64s(v, 70'000));
  ASSERT_EQ(text.size(), v.size());
  EXPECT_EQ(text.null_count(), 100u);
  EXPECT_EQ(ints_of(cast_to_int64(text)), v);
}

TEST(Cast, SameTypeSharesChunksAndViewsNeedNumbers) {
  Column f = f64s({1.0, 2.0});
  // Chunk pointers are compared, not values: a cast to the type the column already has must hand
  // on the same chunk without copying it.
  EXPECT_EQ(cast_to_float64(f).chunks()[0], f.chunks()[0]);
  auto view = float_view(f);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->chunks()[0], f.chunks()[0]);
  auto from_int = float_view(i64s({4}));
  ASSERT_TRUE(from_int);
  EXPECT_EQ(from_int->value(0), Value(4.0));
  // Text gives no float view even when it reads as a number; only an explicit cast parses it.
  EXPECT_FALSE(float_view(texts({"1"})));
  EXPECT_FALSE(cast_column(texts({"1"}), DataType::Bool));
  auto as_int = cast_column(texts({"12"}), DataType::Int64);
  ASSERT_TRUE(as_int);
  EXPECT_EQ(as_int->value(0), Value(std::int64_t{12}));
}

}  // namespace
}  // namespace velmora::frame

/*
 * Covers how filter rules are put into words and how columns are cast to Float64. Number texts are
 * checked first on their own and then inside whole captions, where column name, operator and value
 * are joined. The cast is checked on text, integer and float columns, with unreadable cells
 * turning into nulls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "columns.hpp"
#include "compute/cast_f64.hpp"
#include "compute/filter_caption.hpp"

namespace velmora::compute {
namespace {

using view::FilterOp;
using view::FilterRange;
using view::FilterRule;

TEST(FilterNumberText, Forms) {
  struct Case {
    double v;
    const char* text;
  };
  // Numbers are written in full, without an exponent, at both ends: 1e-7 and 1e20 show every
  // digit. Whole values drop the fraction, and -0.0 loses its sign.
  const Case cases[] = {
      {3.0, "3"},
      {-0.0, "0"},
      {-12.0, "-12"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {1e-7, "0.0000001"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1000000000000000"},
      {1e20, "100000000000000000000"},
      {-1e20, "-100000000000000000000"},
      {123456789.125, "123456789.125"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filter_number_text(c.v), c.text) << c.text;
}

TEST(FilterRuleCaption, Captions) {
  buffer::TableBuffer b;
  b.names = {"price"};
  struct Case {
    FilterRule rule;
    const char* caption;
  };
  // The buffer has names but no data, so a caption needs only the names. Column 1 has none and
  // leaves an empty name, hence the leading space in the last two captions. Text values are quoted
  // but inner quotes are not escaped.
  const Case cases[] = {
      {{0, FilterOp::Gte, 10.0, true}, "price >= 10"},
      {{0, FilterOp::Gte, 2.5, true}, "price >= 2.5"},
      {{0, FilterOp::Between, FilterRange{1, 2.5}, true}, "price between 1..2.5"},
      {{0, FilterOp::IsNull, std::monostate{}, true}, "price is null"},
      {{0, FilterOp::IsNotNull, std::monostate{}, true}, "price not null"},
      {{0, FilterOp::Eq, -0.0, true}, "price = 0"},
      {{0, FilterOp::Contains, std::string("ab"), true}, "price contains \"ab\""},
      {{0, FilterOp::NotContains, std::string("a\"b"), true}, "price !contains \"a\"b\""},
      {{0, FilterOp::StartsWith, std::string(), true}, "price starts \"\""},
      {{0, FilterOp::EndsWith, std::string("z"), true}, "price ends \"z\""},
      {{0, FilterOp::NotEq, 1e20, true}, "price != 100000000000000000000"},
      {{0, FilterOp::Lt, -1.5, true}, "price < -1.5"},
      {{1, FilterOp::Gt, 1.0, true}, " > 1"},
      {{1, FilterOp::IsNull, std::monostate{}, true}, " is null"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filter_rule_caption(b, c.rule), c.caption);
}

TEST(CastColumnF64, IsLenientAndKeepsFloats) {
  using namespace testing;
  // A cell that doesn't parse, such as "x", becomes null and doesn't fail the cast, so the row
  // count and positions stay the same.
  auto text = cast_column_f64(text_col({"1.5", "x", std::nullopt, "-2"}), "s");
  ASSERT_TRUE(text);
  ASSERT_EQ(text->type(), frame::DataType::Float64);
  EXPECT_EQ(std::get<double>(text->value(0)), 1.5);
  EXPECT_TRUE(frame::is_null(text->value(1)));
  EXPECT_TRUE(frame::is_null(text->value(2)));
  EXPECT_EQ(std::get<double>(text->value(3)), -2.0);

  auto ints = cast_column_f64(i64_col({3, std::nullopt}), "i");
  ASSERT_TRUE(ints);
  EXPECT_EQ(std::get<double>(ints->value(0)), 3.0);
  EXPECT_TRUE(frame::is_null(ints->value(1)));

  // A split of 1 gives two chunks, so the comparison below covers a list and not just a single
  // chunk.
  const frame::Column floats = f64_col({0.25, 1.0}, 1);
  auto same = cast_column_f64(floats, "f");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->chunks(), floats.chunks());  // shared, not copied
}

}  // namespace
}  // namespace velmora::compute

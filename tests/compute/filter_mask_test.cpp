/*
 * Pins down which rows a list of filter rules keeps. Each test builds a small table, runs rules
 * over it and compares the row mask as a string of digits, first row leftmost. One large matrix
 * crosses operators with value kinds on a float and a text column; the other tests cover combined
 * rules, empty tables, exact text matching and further column types.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "columns.hpp"
#include "compute/filter_mask.hpp"

namespace velmora::compute {
namespace {

using namespace testing;
using view::FilterOp;
using view::FilterRange;
using view::FilterRule;
using view::FilterValue;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::string bits(const std::vector<std::uint8_t>& mask) {
  std::string s;
  // A mask byte is expected to be 0 or 1; other values would turn into another character and fail
  // the comparison.
  for (std::uint8_t b : mask)
    s += static_cast<char>('0' + b);
  return s;
}

std::string run(const frame::Table& t, std::vector<FilterRule> rules) {
  return bits(filter_row_mask(t, rules, t.height()));
}

FilterRule rule(std::size_t col, FilterOp op, FilterValue v) {
  return FilterRule{col, op, std::move(v), true};
}

// The same four cells as a float column (0) and as a text column (1):
// 1, NaN, null, 7. Text cells take part in number rules through the cast.
// The float column is cut into two chunks.
frame::Table matrix_table() {
  return table_of({"f", "t"}, {f64_col({1.0, kNaN, std::nullopt, 7.0}, 2),
                               text_col({"1", "NaN", std::nullopt, "7"})});
}

// The float results fix the order used: NaN equals itself and lies above every number, infinity
// included. So `> inf` keeps the NaN row, `<= NaN` keeps all but the null, and Between 1 and NaN
// keeps 1, NaN and 7. The null row passes only IsNull; even NotEq drops it.
TEST(FilterRowMask, OperatorByValueKindMatrix) {
  struct Case {
    FilterOp op;
    FilterValue value;
    const char* on_float;
    const char* on_text;
  };
  const std::string s1 = "1";
  // A value of the wrong kind for the operator keeps no row, as with Eq and a range, while the
  // null operators ignore their value. Contains reads its text as a pattern, so "(" is invalid and
  // keeps nothing, and NotContains with it keeps nothing either instead of everything. An empty
  // pattern or prefix matches each text cell but not the null.
  const Case cases[] = {
      {FilterOp::Eq, 1.0, "1000", "1000"},
      {FilterOp::Eq, kNaN, "0100", "0100"},
      {FilterOp::Eq, s1, "0000", "1000"},
      {FilterOp::Eq, FilterRange{1, 7}, "0000", "0000"},
      {FilterOp::Eq, std::monostate{}, "0000", "0000"},
      {FilterOp::NotEq, 1.0, "0101", "0101"},
      {FilterOp::NotEq, 5.0, "1101", "1101"},
      {FilterOp::NotEq, kNaN, "1001", "1001"},
      {FilterOp::NotEq, s1, "0000", "0101"},
      {FilterOp::Lt, 5.0, "1000", "1000"},
      {FilterOp::Lt, s1, "0000", "0000"},
      {FilterOp::Lte, 7.0, "1001", "1001"},
      {FilterOp::Lte, kNaN, "1101", "1101"},
      {FilterOp::Gt, 5.0, "0101", "0101"},
      {FilterOp::Gt, kInf, "0100", "0100"},
      {FilterOp::Gt, FilterRange{0, 9}, "0000", "0000"},
      {FilterOp::Gte, 7.0, "0101", "0101"},
      {FilterOp::Gte, kNaN, "0100", "0100"},
      {FilterOp::Between, FilterRange{1, 7}, "1001", "1001"},
      {FilterOp::Between, FilterRange{7, 1}, "0000", "0000"},
      {FilterOp::Between, FilterRange{1, kNaN}, "1101", "1101"},
      {FilterOp::Between, 5.0, "0000", "0000"},
      {FilterOp::Contains, s1, "0000", "1000"},
      {FilterOp::Contains, std::string("a"), "0000", "0100"},
      {FilterOp::Contains, std::string("(?i)nan"), "0000", "0100"},
      {FilterOp::Contains, std::string(), "0000", "1101"},
      {FilterOp::Contains, std::string("("), "0000", "0000"},
      {FilterOp::Contains, 1.0, "0000", "0000"},
      {FilterOp::NotContains, s1, "0000", "0101"},
      {FilterOp::NotContains, std::string("("), "0000", "0000"},
      {FilterOp::NotContains, std::monostate{}, "0000", "0000"},
      {FilterOp::StartsWith, std::string("N"), "0000", "0100"},
      {FilterOp::StartsWith, std::string(), "0000", "1101"},
      {FilterOp::StartsWith, std::string("."), "0000", "0000"},  // literal, not a pattern
      {FilterOp::EndsWith, std::string("N"), "0000", "0100"},
      {FilterOp::EndsWith, std::string("77"), "0000", "0000"},
      {FilterOp::EndsWith, 7.0, "0000", "0000"},
      {FilterOp::IsNull, std::monostate{}, "0010", "0010"},
      {FilterOp::IsNull, 3.0, "0010", "0010"},
      {FilterOp::IsNull, std::string("x"), "0010", "0010"},
      {FilterOp::IsNull, FilterRange{0, 1}, "0010", "0010"},
      {FilterOp::IsNotNull, std::monostate{}, "1101", "1101"},
      {FilterOp::IsNotNull, std::string("x"), "1101", "1101"},
  };
  const frame::Table t = matrix_table();
  for (const Case& c : cases) {
    // All cases share the same two expectation lines, so the trace names the operator and the
    // index of the value's variant alternative.
    SCOPED_TRACE(::testing::Message() << "op " << int(c.op) << ", value kind " << c.value.index());
    EXPECT_EQ(run(t, {rule(0, c.op, c.value)}), c.on_float);
    EXPECT_EQ(run(t, {rule(1, c.op, c.value)}), c.on_text);
  }
}

TEST(FilterRowMask, RulesCombineWithAnd) {
  const frame::Table t = matrix_table();
  // No rules means that nothing is filtered out, nulls included.
  EXPECT_EQ(run(t, {}), "1111");
  // The float rule alone gives 1101 and the text rule 1100, since "7" and the null fail it;
  // together they give 1100.
  EXPECT_EQ(run(t, {rule(0, FilterOp::IsNotNull, std::monostate{}),
                    rule(1, FilterOp::NotEq, std::string("7"))}),
            "1100");
  // A column past the table removes every row, whatever the other rules say.
  EXPECT_EQ(run(t, {rule(2, FilterOp::IsNull, std::monostate{}),
                    rule(0, FilterOp::IsNotNull, std::monostate{})}),
            "0000");
  // The missing column comes last this time, so the result must not depend on the order of the
  // rules.
  EXPECT_EQ(run(t, {rule(0, FilterOp::IsNotNull, std::monostate{}),
                    rule(9, FilterOp::IsNotNull, std::monostate{})}),
            "0000");
  // `enabled` is the caller's business.
  FilterRule off = rule(0, FilterOp::IsNull, std::monostate{});
  // The flag has no effect on the mask: the switched-off rule still keeps just the null row.
  // Callers have to leave out disabled rules themselves.
  off.enabled = false;
  EXPECT_EQ(run(t, {off}), "0010");
}

TEST(FilterRowMask, EmptyTableAndHeight) {
  const frame::Table empty = table_of({"f"}, {f64_col({})});
  EXPECT_TRUE(filter_row_mask(empty, {}, 0).empty());
  const std::vector<FilterRule> rules{rule(0, FilterOp::Gt, 1.0)};
  EXPECT_TRUE(filter_row_mask(empty, rules, 0).empty());
  // This table has no columns, so column 0 counts as missing and drops each row. The mask length
  // of 3 comes from the height argument.
  EXPECT_EQ(bits(filter_row_mask(frame::Table(), rules, 3)), "000");
}

TEST(FilterRowMask, TextComparisonsAreByteExact) {
  // The split of 4 ends the first chunk at the null, so "xa-cx" and "ac" test that row positions
  // carry on into the second chunk.
  const frame::Table t =
      table_of({"s"}, {text_col({"abc", "ABC", "abc ", std::nullopt, "xa-cx", "ac"}, 4)});
  EXPECT_EQ(run(t, {rule(0, FilterOp::Eq, std::string("abc"))}), "100000");
  EXPECT_EQ(run(t, {rule(0, FilterOp::NotEq, std::string("abc"))}), "011011");
  // The dot stands for exactly one character, so "abc", "abc " and "xa-cx" match. "ac" has nothing
  // between its letters and "ABC" differs in case.
  EXPECT_EQ(run(t, {rule(0, FilterOp::Contains, std::string("a.c"))}), "101010");
  // The opposite of the line above except for the null in row 3, which neither rule keeps.
  EXPECT_EQ(run(t, {rule(0, FilterOp::NotContains, std::string("a.c"))}), "010001");
  EXPECT_EQ(run(t, {rule(0, FilterOp::StartsWith, std::string("abc"))}), "101000");
  EXPECT_EQ(run(t, {rule(0, FilterOp::EndsWith, std::string("c"))}), "100001");
  // The suffix is longer than "abc", which must count as no match.
  EXPECT_EQ(run(t, {rule(0, FilterOp::EndsWith, std::string("xabc"))}), "000000");
}

TEST(FilterRowMask, NumbersInTextCellsCompareByValue) {
  // "3" and "3.0" are both the number 3. "three" and " 3", with its leading space, don't parse and
  // act as nulls, so "-0" is the only cell that passes both the `< 1` and the `!= 3` rule.
  const frame::Table t = table_of({"s"}, {text_col({"3", "3.0", "three", "-0", " 3"})});
  EXPECT_EQ(run(t, {rule(0, FilterOp::Eq, 3.0)}), "11000");
  EXPECT_EQ(run(t, {rule(0, FilterOp::Lt, 1.0)}), "00010");
  EXPECT_EQ(run(t, {rule(0, FilterOp::NotEq, 3.0)}), "00010");  // unreadable cells are null
}

TEST(FilterRowMask, OtherColumnTypes) {
  const frame::Table t = table_of({"i", "b", "z"}, {i64_col({1, 12, std::nullopt, 7}),
                                                    bool_col({true, false, true, std::nullopt}),
                                                    f64_col({-0.0, 0.0, 1.0, std::nullopt})});
  EXPECT_EQ(run(t, {rule(0, FilterOp::Gt, 5.0)}), "0101");
  EXPECT_EQ(run(t, {rule(0, FilterOp::Between, FilterRange{1, 7})}), "1001");
  // Text operators on a non-text column remove every row, negative ones included.
  EXPECT_EQ(run(t, {rule(0, FilterOp::Contains, std::string("1"))}), "0000");
  EXPECT_EQ(run(t, {rule(0, FilterOp::NotContains, std::string("1"))}), "0000");
  EXPECT_EQ(run(t, {rule(0, FilterOp::NotEq, std::string("1"))}), "0000");
  // Under a number rule true counts as 1, so rows 0 and 2 are kept. The text "true" on the next
  // line matches nothing, because a bool column isn't compared as text.
  EXPECT_EQ(run(t, {rule(1, FilterOp::Eq, 1.0)}), "1010");
  EXPECT_EQ(run(t, {rule(1, FilterOp::Eq, std::string("true"))}), "0000");
  // Both zeros in the column match, whichever sign the rule's own zero has.
  EXPECT_EQ(run(t, {rule(2, FilterOp::Eq, 0.0)}), "1100");
  EXPECT_EQ(run(t, {rule(2, FilterOp::Eq, -0.0)}), "1100");
}

}  // namespace
}  // namespace velmora::compute

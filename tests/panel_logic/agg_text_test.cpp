/*
 * Pins the texts of the aggregate strip with tables of expected strings. One half covers values:
 * agg_value_text writes the normal form, agg_budget_text a form for a given number of characters,
 * and shortest_number_text the digits that read back exactly. The other half covers the fixed
 * tables for each function, with header forms, shrink priority and fast or slow class, and the
 * labels and hover texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "panel_logic/agg_tables.hpp"
#include "panel_logic/agg_text.hpp"

namespace velmora::ui {
namespace {

struct ValueCase {
  std::uint32_t fd;
  std::uint8_t kind;
  double value;
  const char* expected;
};

TEST(AggValueText, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The mark ≈ goes with rounded texts: 2.5 becomes 2.50 without it because no digit is lost,
  // while 5.125 becomes ≈ 5.12, a tie rounded to the even digit. 999999999999 is still written in
  // full, 1.5e12 already in the T form.
  const ValueCase cases[] = {
      {0, kAggKindInt, 1234567.0, "1,234,567"},
      {0, kAggKindInt, 2.5, "2.50"},
      {4, kAggKindFloat, 3.14159, "≈ 3.14"},
      {0, kAggKindNone, 1.5e12, "≈ 1.5T"},
      {0, kAggKindNone, -2.26e12, "≈ -2.3T"},
      {0, kAggKindNone, 1234.5, "1,234.50"},
      {0, kAggKindNone, 0.1 + 0.2, "≈ 0.30"},
      {0, kAggKindNone, 42.0, "42"},
      {1, kAggKindFloat, -1234567.5, "-1,234,567.5"},
      {2, kAggKindFloat, 5.0, "5.00"},
      {0, kAggKindFloat, 5.0, "5"},
      {0, kAggKindFloat, 5.125, "≈ 5.12"},
      {0, kAggKindNone, 999999999999.0, "999,999,999,999"},
      {0, kAggKindNone, nan, "≈ nan"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(agg_value_text(c.fd, c.kind, c.value), c.expected) << c.value;
}

TEST(AggValueText, FullTextReadsBackExactly) {
  // 0.1 + 0.2 is not the double nearest to 0.3, so it takes 17 digits to tell them apart. Large
  // values get neither grouping nor an exponent.
  EXPECT_EQ(shortest_number_text(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(shortest_number_text(1234.5678), "1234.5678");
  EXPECT_EQ(shortest_number_text(1e15), "1000000000000000");
}

struct BudgetCase {
  double value;
  int budget;
  const char* expected;  // nullptr: the text stays
};

TEST(AggBudgetText, WithoutProfile) {
  // As the budget falls, the text gives up its grouping, then the padding zero, then the fraction,
  // and at last goes over to the M form. The mark ≈ and its blank are not counted: "≈ 12345679"
  // fits a budget of 8.
  const BudgetCase cases[] = {
      {12345678.9, 14, "12,345,678.90"},
      {12345678.9, 12, "12345678.90"},
      {12345678.9, 10, "12345678.9"},
      {12345678.9, 8, "≈ 12345679"},
      {12345678.9, 7, "≈ 12.3M"},
      {12345678.9, 6, "≈ 12.3M"},
      {-12345678.9, 7, "≈ -12.3M"},
      {-12345678.9, 6, nullptr},  // a negative value at budget 6 keeps its text
      {1234.5, 6, "1234.5"},      // four digits are never grouped
      {0.5, 6, "0.50"},
      {std::numeric_limits<double>::infinity(), 14, nullptr},
      {std::numeric_limits<double>::quiet_NaN(), 14, nullptr},
  };
  for (const auto& c : cases) {
    const auto got = agg_budget_text(c.value, c.budget, std::nullopt);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.value << " @" << c.budget;
    } else {
      // Stops here on an empty result, since the next line would read through it.
      ASSERT_TRUE(got.has_value()) << c.value << " @" << c.budget;
      EXPECT_EQ(*got, c.expected) << c.value << " @" << c.budget;
    }
  }
}

TEST(AggBudgetText, ColumnProfileSetsDigits) {
  // An integer column of 7 digits with negatives: S + I + G = 1 + 7 + 2.
  const grid::NumericShape shape{7, 0, 1, kAggKindInt};
  // The column's shape decides here, not the value. "1,234,567" has 9 characters, but a place for
  // the sign is counted as well, so grouping needs all 10. Without the separators 1 + 7 = 8 is
  // just enough, and 7 leaves only the M form.
  EXPECT_EQ(agg_budget_text(1234567.0, 10, shape), "1,234,567");
  EXPECT_EQ(agg_budget_text(1234567.0, 8, shape), "1234567");
  EXPECT_EQ(agg_budget_text(1234567.0, 7, shape), "≈ 1.2M");
  EXPECT_EQ(agg_budget_text(1234567.0, 6, shape), std::nullopt);
}

// The three texts are the header levels 0, 1 and 2 that shrink as room gets short, lowest priority
// number first. fast tells which of the tab's two result lists holds the function's value.
struct HeaderCase {
  agg::AggFn fn;
  const char* full;
  const char* code;
  const char* symbol;
  int priority;
  bool fast;
};

TEST(AggTables, HeadersPrioritiesAndClasses) {
  using F = agg::AggFn;
  const HeaderCase cases[] = {
      {F::Sum, "Sum", "SUM", "Σ", 0, true},
      {F::Avg, "Average", "AVG", "μ", 1, true},
      {F::Min, "Min", "MIN", "min", 0, true},
      {F::Max, "Max", "MAX", "max", 0, true},
      {F::Range, "Range", "RANGE", "R", 1, true},
      {F::Count, "Count", "COUNT", "n", 0, true},
      {F::NullCount, "Nulls", "NULL", "ø", 1, true},
      {F::NUniq, "Unique", "UNIQ", "UNIQ", 4, true},
      {F::Median, "Median", "MEDIAN", "Md", 3, false},
      {F::Stddev, "Std Dev", "STDDEV", "σ", 3, false},
      {F::P25, "P25", "P25", "P25", 3, false},
      {F::P75, "P75", "P75", "P75", 3, false},
      {F::P90, "P90", "P90", "P90", 3, false},
      {F::Mode, "Mode", "MODE", "Mo", 3, false},
      {F::MinLen, "Min Len", "MINLEN", "minL", 2, false},
      {F::MaxLen, "Max Len", "MAXLEN", "maxL", 2, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(agg_header_text(c.fn, 0), c.full);
    EXPECT_EQ(agg_header_text(c.fn, 1), c.code);
    EXPECT_EQ(agg_header_text(c.fn, 2), c.symbol);
    EXPECT_EQ(agg_fn_texts(c.fn).priority, c.priority);
    EXPECT_EQ(agg_fn_is_fast(c.fn), c.fast);
  }
  // The symbol of NUniq is the same as its code, so level 2 would save no room and shrinking ends
  // at 1.
  EXPECT_EQ(agg_fn_texts(F::NUniq).max_level, 1);
  EXPECT_EQ(agg_header_hover(F::Sum, true),
            "Total of the selected numeric cells\n\nClick to change this function");
  EXPECT_EQ(agg_header_hover(F::Sum, false),
            "Total of the selected numeric cells\n\nSelect a cell to change this function");
}

TEST(AggTables, GroupButtonLabels) {
  EXPECT_EQ(agg_group_button_label(nullptr), "—");
  const auto general = agg::AggGroupChoice::preset(agg::AggGroup::General);
  const auto dq = agg::AggGroupChoice::preset(agg::AggGroup::DataQuality);
  const auto custom = agg::AggGroupChoice::custom({});
  EXPECT_EQ(agg_group_button_label(&general), "Number");
  EXPECT_EQ(agg_group_button_label(&dq), "Data Quality");
  // The label does not depend on the functions in the list; an empty custom list has the same one.
  EXPECT_EQ(agg_group_button_label(&custom), "Custom");
  EXPECT_EQ(agg_group_button_hover(false), "Select a cell to switch the aggregate group");
  EXPECT_EQ(agg_group_button_hover(true), "Switch the aggregate group");
}

}  // namespace
}  // namespace velmora::ui

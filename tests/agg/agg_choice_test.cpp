/*
 * Pins the fixed tables behind the aggregate functions and their preset groups, and the rules by
 * which a column gets its choice of functions. The tests run from single functions through groups
 * and choices to the values themselves. They share no state, so each can run alone. Codes are
 * compared with list positions, so inserting or reordering an entry in the enums shows up as a
 * failure here.
 */
#include <gtest/gtest.h>

#include <set>

#include "agg/agg_fn.hpp"
#include "agg/agg_group.hpp"
#include "agg/agg_value.hpp"

namespace velmora::agg {
namespace {

TEST(AggFn, CodesFollowDeclarationOrderAndNamesRoundTrip) {
  // Stops the test on a wrong size, since the codes below are taken to run from 0 to 15.
  ASSERT_EQ(kAllAggFns.size(), 16u);
  // Sets drop duplicates, so a final size of 16 proves that no two functions share a label or a
  // short code.
  std::set<std::string_view> labels, codes;
  for (std::size_t i = 0; i < kAllAggFns.size(); ++i) {
    const AggFn f = kAllAggFns[i];
    EXPECT_EQ(agg_fn_code(f), i);
    EXPECT_EQ(agg_fn_from_code(static_cast<std::uint8_t>(i)), f);
    EXPECT_EQ(agg_fn_from_name(agg_fn_name(f)), f);
    EXPECT_FALSE(agg_fn_description(f).empty());
    labels.insert(agg_fn_label(f));
    codes.insert(agg_fn_short_code(f));
  }
  EXPECT_EQ(labels.size(), 16u);
  EXPECT_EQ(codes.size(), 16u);
  // 16 is the first code past the last function; an unknown code gives nullopt, not some default
  // function.
  EXPECT_EQ(agg_fn_from_code(16), std::nullopt);
  EXPECT_EQ(agg_fn_from_name("Average"), std::nullopt);  // a label, not a variant name
}

TEST(AggFn, Texts) {
  struct Case {
    AggFn f;
    std::string_view name, label, code, symbol;
    AggInput input;
    AggResultKind result;
  };
  // Label, code and symbol are separate texts: NullCount is labelled "Nulls", coded "NULL" and
  // drawn as "ø". Functions that count cells or characters have the Count result kind even when
  // their input is text.
  const Case cases[] = {
      {AggFn::Sum, "Sum", "Sum", "SUM", "Σ", AggInput::Numeric, AggResultKind::Number},
      {AggFn::Avg, "Avg", "Average", "AVG", "μ", AggInput::Numeric, AggResultKind::Number},
      {AggFn::Range, "Range", "Range", "RANGE", "R", AggInput::Numeric, AggResultKind::Number},
      {AggFn::Count, "Count", "Count", "COUNT", "n", AggInput::AllCells, AggResultKind::Count},
      {AggFn::NullCount, "NullCount", "Nulls", "NULL", "ø", AggInput::AllCells,
       AggResultKind::Count},
      {AggFn::NUniq, "NUniq", "Unique", "UNIQ", "UNIQ", AggInput::NumericAndText,
       AggResultKind::Count},
      {AggFn::Stddev, "Stddev", "Std Dev", "STDDEV", "σ", AggInput::Numeric, AggResultKind::Number},
      {AggFn::Mode, "Mode", "Mode", "MODE", "Mo", AggInput::Numeric, AggResultKind::Number},
      {AggFn::MaxLen, "MaxLen", "Max Len", "MAXLEN", "maxL", AggInput::Text, AggResultKind::Count},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(agg_fn_name(c.f), c.name);
    EXPECT_EQ(agg_fn_label(c.f), c.label);
    EXPECT_EQ(agg_fn_short_code(c.f), c.code);
    EXPECT_EQ(agg_fn_symbol(c.f), c.symbol);
    EXPECT_EQ(agg_fn_input(c.f), c.input);
    EXPECT_EQ(agg_fn_result_kind(c.f), c.result);
  }
  EXPECT_EQ(agg_fn_description(AggFn::NullCount), "Number of empty/blank selected cells");
}

TEST(AggGroup, PresetsNamesAndFunctions) {
  using F = AggFn;
  struct Case {
    AggGroup g;
    std::string_view name, display;
    std::vector<AggFn> fns;
  };
  // The rows have to stand in code order, because the loop compares each group's code with its
  // index here. The General group is the one whose shown name, "Number", differs from its variant
  // name by more than a space.
  const Case cases[] = {
      {AggGroup::General, "General", "Number", {F::Sum, F::Avg, F::Count, F::NUniq}},
      {AggGroup::Statistics,
       "Statistics",
       "Statistics",
       {F::Avg, F::Median, F::Stddev, F::Min, F::Max}},
      {AggGroup::Finance, "Finance", "Finance", {F::Sum, F::Avg, F::Min, F::Max}},
      {AggGroup::Text, "Text", "Text", {F::Count, F::NUniq, F::NullCount, F::MinLen, F::MaxLen}},
      {AggGroup::DataQuality,
       "DataQuality",
       "Data Quality",
       {F::Count, F::NullCount, F::NUniq, F::Min, F::Max}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(agg_group_code(c.g), i);
    EXPECT_EQ(agg_group_name(c.g), c.name);
    EXPECT_EQ(agg_group_from_name(c.name), c.g);
    EXPECT_EQ(agg_group_display_name(c.g), c.display);
    auto fns = agg_group_fns(c.g);
    // Compared as vectors, so the order of the functions counts and not just which ones are
    // present.
    EXPECT_EQ(std::vector<AggFn>(fns.begin(), fns.end()), c.fns);
    const AggGroupChoice choice = AggGroupChoice::preset(c.g);
    EXPECT_EQ(choice_display_name(choice), c.display);
  }
  // The five groups take codes 0 to 4.
  EXPECT_EQ(agg_group_from_code(5), std::nullopt);
}

TEST(AggGroupChoice, Equality) {
  using F = AggFn;
  auto custom = AggGroupChoice::custom;
  auto preset = AggGroupChoice::preset;
  const AggGroupChoice finance = preset(AggGroup::Finance);
  const AggGroupChoice same_fns = custom({F::Sum, F::Avg, F::Min, F::Max});
  // Finance holds these same four functions, yet a preset and a custom list are different choices.
  EXPECT_NE(finance, same_fns);
  EXPECT_EQ(finance, preset(AggGroup::Finance));
  EXPECT_NE(finance, preset(AggGroup::General));
  EXPECT_EQ(same_fns, custom({F::Sum, F::Avg, F::Min, F::Max}));
  // Custom lists compare element by element: the same functions in another order, or one fewer,
  // make another choice.
  EXPECT_NE(same_fns, custom({F::Avg, F::Sum, F::Min, F::Max}));
  EXPECT_NE(same_fns, custom({F::Sum, F::Avg, F::Min}));
  EXPECT_EQ(custom({}), custom({}));
}

TEST(AggGroupChoice, CustomListsKeepTheUsersOrderAndMayBeEmpty) {
  const AggGroupChoice empty = AggGroupChoice::custom({});
  EXPECT_TRUE(choice_fns(empty).empty());
  EXPECT_EQ(choice_display_name(empty), "Custom");
  // A repeated function stays in the list twice and is not merged.
  const AggGroupChoice twice = AggGroupChoice::custom({AggFn::Max, AggFn::Sum, AggFn::Max});
  auto fns = choice_fns(twice);
  EXPECT_EQ(std::vector<AggFn>(fns.begin(), fns.end()),
            (std::vector<AggFn>{AggFn::Max, AggFn::Sum, AggFn::Max}));
}

TEST(AggGroupChoice, DefaultsByColumnType) {
  using frame::DataType;
  const AggGroupChoice general = AggGroupChoice::preset(AggGroup::General);
  const AggGroupChoice text = AggGroupChoice::preset(AggGroup::Text);
  // Int64 and Float64 lead to General; the other types tried here, Bool and Null included, lead to
  // Text.
  EXPECT_EQ(default_agg_choice(DataType::Int64), general);
  EXPECT_EQ(default_agg_choice(DataType::Float64), general);
  EXPECT_EQ(choice_display_name(default_agg_choice(DataType::Float64)), "Number");
  EXPECT_EQ(default_agg_choice(DataType::Utf8), text);
  EXPECT_EQ(default_agg_choice(DataType::Bool), text);
  EXPECT_EQ(default_agg_choice(DataType::Null), text);

  const std::vector<std::optional<AggGroupChoice>> per_column{
      std::nullopt, AggGroupChoice::preset(AggGroup::Finance)};
  // Column 0 has an entry but no choice in it, so its type decides, just as for a column past the
  // list.
  EXPECT_EQ(effective_agg_choice(per_column, 0, DataType::Int64), general);
  // A stored choice wins over the type: Finance stays, though the column is text.
  EXPECT_EQ(effective_agg_choice(per_column, 1, DataType::Utf8),
            AggGroupChoice::preset(AggGroup::Finance));
  EXPECT_EQ(effective_agg_choice(per_column, 7, DataType::Utf8), text);  // past the list
}

TEST(AggValue, KindsCompareByPayload) {
  EXPECT_EQ(AggValue::of_number(2.5), AggValue::of_number(2.5));
  // The kind is compared too, so the number 2 and the count 2 differ.
  EXPECT_NE(AggValue::of_number(2.0), AggValue::of_count(2));
  EXPECT_EQ(AggValue::of_count(3), AggValue::of_count(3));
  EXPECT_NE(AggValue::of_count(3), AggValue::of_count(4));
  EXPECT_EQ(AggValue::empty(), AggValue{});
  EXPECT_TRUE(AggValue{}.is_empty());
  // Empty means that there is no value, which is not the same as a count of 0.
  EXPECT_NE(AggValue::empty(), AggValue::of_count(0));
}

}  // namespace
}  // namespace velmora::agg

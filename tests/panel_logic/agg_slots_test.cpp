/*
 * Follows the aggregate strip along its path of data: resolve_agg_group picks the functions for
 * the selected columns, agg_slot_values pairs them with the tab's results, and fit_agg_slots
 * chooses header forms, number texts and the scroll window for a given width. The other tests
 * cover clicks, storing a choice in the selected columns and the width kept free for chips. The
 * expected widths can be worked out by hand because a glyph of the fake measurer is 0.6 of the
 * font size wide.
 */
#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "panel_logic/agg_slots.hpp"

namespace velmora::ui {
namespace {

using testing::fake_measurer;
using testing::make_tab;
using testing::select_cols;
using F = agg::AggFn;
using agg::AggValue;

TEST(AggResolve, GroupFollowsColumnsAndChoices) {
  auto tab = make_tab({{"price"}, {"qty"}, {"city", false}});
  // Without a selection there is no choice to report, but the functions of the General preset
  // still come out, so the strip has headers to show.
  auto no_sel = resolve_agg_group(tab);
  EXPECT_FALSE(no_sel.choice.has_value());
  EXPECT_EQ(no_sel.fns, (std::vector<F>{F::Sum, F::Avg, F::Count, F::NUniq}));

  select_cols(tab, 0, 0);
  EXPECT_EQ(*resolve_agg_group(tab).choice, agg::AggGroupChoice::preset(agg::AggGroup::General));
  // The selection mixes qty, a number column, with city, a text column, and the one text column is
  // enough for the Text preset.
  select_cols(tab, 2, 1);  // corners in either order
  const auto text = resolve_agg_group(tab);
  EXPECT_EQ(*text.choice, agg::AggGroupChoice::preset(agg::AggGroup::Text));
  EXPECT_EQ(text.fns, (std::vector<F>{F::Count, F::NUniq, F::NullCount, F::MinLen, F::MaxLen}));

  tab.view.col_agg_group.resize(3);
  tab.view.col_agg_group[0] = agg::AggGroupChoice::preset(agg::AggGroup::Finance);
  // Column 1 stores nothing, so the choice of column 0 holds for both. Once column 1 stores a
  // different one, neither wins and the default for number columns, General, comes back.
  select_cols(tab, 0, 1);
  EXPECT_EQ(*resolve_agg_group(tab).choice, agg::AggGroupChoice::preset(agg::AggGroup::Finance));
  tab.view.col_agg_group[1] = agg::AggGroupChoice::preset(agg::AggGroup::Statistics);
  EXPECT_EQ(*resolve_agg_group(tab).choice, agg::AggGroupChoice::preset(agg::AggGroup::General));
}

TEST(AggSlotValues, PositionWithinEachClassAndMissingCases) {
  auto tab = make_tab({{"price"}});
  select_cols(tab, 0, 0);
  // The result lists are not indexed by slot. A function reads its list at the number of functions
  // of the same class before it: Min stands in slot 3 but has only Avg as a fast one ahead of it,
  // so it reads fast result 1.
  const std::vector<F> fns{F::Avg, F::Median, F::Stddev, F::Min, F::Max};
  tab.agg_fast_results = agg::AggValues{AggValue::of_number(2.5), AggValue::of_number(1.0)};
  tab.agg_sort_results = agg::AggValues{AggValue::empty(), AggValue::of_number(0.1 + 0.2)};
  const auto slots = agg_slot_values(tab, fns, Instant{});
  ASSERT_EQ(slots.size(), 5u);
  EXPECT_EQ(slots[0].value.text, "2.50");                       // fast 0
  EXPECT_EQ(slots[1].value.kind, AggSlotValue::Kind::Missing);  // slow 0 is Empty
  EXPECT_EQ(slots[2].value.text, "≈ 0.30");                     // slow 1
  EXPECT_EQ(slots[2].value.full_text, "0.30000000000000004");
  EXPECT_EQ(slots[3].value.text, "1");                          // fast 1
  EXPECT_EQ(slots[4].value.kind, AggSlotValue::Kind::Missing);  // fast 2: list too short
  // Copying prefers the full text, so the clipboard gets every digit and not the rounded form on
  // screen.
  EXPECT_EQ(agg_slot_copy_text(slots[2].value), "0.30000000000000004");
}

TEST(AggSlotValues, CountsHaveNoSeparatorsAndNoFullText) {
  auto tab = make_tab({{"price"}});
  select_cols(tab, 0, 0);
  tab.agg_fast_results = agg::AggValues{AggValue::of_count(1234567)};
  const std::vector<F> fns{F::Count};
  const auto slots = agg_slot_values(tab, fns, Instant{});
  EXPECT_EQ(slots[0].value.text, "1234567");
  // A count loses nothing on screen, so no full text is kept and copying falls back to the shown
  // one.
  EXPECT_FALSE(slots[0].value.full_text.has_value());
  EXPECT_EQ(agg_slot_copy_text(slots[0].value), "1234567");
}

TEST(AggSlotValues, SpinnerOnlyAfterHalfASecond) {
  auto tab = make_tab({{"price"}});
  const std::vector<F> fns{F::Sum};
  // The current time is an argument, so the test moves the clock without sleeping. The limit
  // itself counts as reached: 499 ms is still Missing, 500 ms is Pending.
  const Instant t0{};
  tab.agg_busy_since = t0;
  EXPECT_EQ(agg_slot_values(tab, fns, t0 + std::chrono::seconds(1))[0].value.kind,
            AggSlotValue::Kind::Missing);  // no selection
  select_cols(tab, 0, 0);
  EXPECT_EQ(agg_slot_values(tab, fns, t0 + std::chrono::milliseconds(499))[0].value.kind,
            AggSlotValue::Kind::Missing);
  EXPECT_EQ(agg_slot_values(tab, fns, t0 + std::chrono::milliseconds(500))[0].value.kind,
            AggSlotValue::Kind::Pending);
  tab.agg_busy_since.reset();
  EXPECT_EQ(agg_slot_values(tab, fns, t0 + std::chrono::seconds(9))[0].value.kind,
            AggSlotValue::Kind::Missing);
}

TEST(AggSlotValues, SingleColumnProfileChoosesDecimals) {
  auto tab = make_tab({{"a"}, {"b"}});
  // Shapes are held by column, and the one selected column decides which applies. Two columns have
  // no single shape, so the profile is empty for them.
  tab.fitted_widths = grid::FittedWidths{};
  tab.fitted_widths->shapes = {grid::NumericShape{3, 4, 0, 0}, grid::NumericShape{7, 0, 0, 1}};
  tab.agg_fast_results = agg::AggValues{AggValue::of_number(3.14159)};
  const std::vector<F> fns{F::Sum};
  select_cols(tab, 0, 0);
  EXPECT_EQ(agg_slot_values(tab, fns, Instant{})[0].value.text, "≈ 3.14");
  tab.agg_fast_results = agg::AggValues{AggValue::of_number(1234567.0)};
  select_cols(tab, 1, 1);
  EXPECT_EQ(agg_slot_values(tab, fns, Instant{})[0].value.text, "1,234,567");
  ASSERT_TRUE(agg_selection_profile(tab).has_value());
  select_cols(tab, 0, 1);  // two columns: no profile
  EXPECT_FALSE(agg_selection_profile(tab).has_value());
}

// Slots with a default value, for tests that are about headers and scrolling. Such a value still
// takes the width of one glyph, 11.5 * 0.6 = 6.9.
std::vector<AggSlot> missing_slots(std::vector<F> fns) {
  std::vector<AggSlot> s;
  for (F f : fns)
    s.push_back(AggSlot{f, {}});
  return s;
}

TEST(AggFit, HeadersShrinkByPriorityThenLeftmost) {
  const auto slots = missing_slots({F::Sum, F::Avg, F::Count, F::NUniq});
  // Raising a header whose next form is as wide (Sum -> SUM) changes no width,
  // so under the fake measurer those states never end stage 1.
  const std::vector<std::vector<std::uint8_t>> expected{{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 2, 0},
                                                        {2, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 2, 1}};
  // Narrows the room step by step and keeps each new set of header levels (0 full name, 1 code, 2
  // symbol). Sum and Count have the lowest priority number and shrink first, the left one before
  // the right; Avg follows, then NUniq, which stops at level 1. The step of 0.25 is exact in
  // binary, so w lands on 0 itself.
  std::vector<std::vector<std::uint8_t>> seen;
  for (float w = 260; w >= 0; w -= 0.25f) {
    // The braces hold the room, the gap between slots and the scroll offset asked for.
    const auto layout = fit_agg_slots(slots, std::nullopt, {w, 6, 0}, fake_measurer());
    if (seen.empty() || seen.back() != layout.levels) seen.push_back(layout.levels);
  }
  EXPECT_EQ(seen, expected);
}

TEST(AggFit, NumbersShortenBudgetByBudget) {
  std::vector<AggSlot> slots = missing_slots({F::Sum});
  slots[0].value.kind = AggSlotValue::Kind::Text;
  slots[0].value.text = "12,345,678.90";
  slots[0].value.full_text = "12345678.9";
  slots[0].value.number = 12345678.9;
  const float header = 1 * 11 * 0.6f + 4;  // "Σ"
  // The room in which a number of exactly this many glyphs fits beside the symbol header: 10.6 +
  // 10 * 6.9 = 79.6 for ten. "12345678.9" has ten characters and fits there; one glyph less skips
  // the next form too and ends at the M form.
  const auto width_for = [&](int chars) { return header + chars * 11.5f * 0.6f; };
  auto layout = fit_agg_slots(slots, std::nullopt, {width_for(10), 6, 3}, fake_measurer());
  EXPECT_EQ(layout.texts[0], "12345678.9");
  EXPECT_FALSE(layout.scrolled);
  // Everything fits, so the offset of 3 passed in is dropped.
  EXPECT_EQ(layout.offset, 0u);
  layout = fit_agg_slots(slots, std::nullopt, {width_for(9), 6, 0}, fake_measurer());
  EXPECT_EQ(layout.texts[0], "≈ 12.3M");  // "≈ 12345679" is 10 wide
  EXPECT_EQ(layout.levels[0], 2);
}

TEST(AggFit, ScrollWindowKeepsOneSlotAndArrowStates) {
  const auto slots = missing_slots({F::Sum, F::Min, F::Max, F::Count});
  // Each slot at symbol level: 3 chars max ("min") * 6.6 + 4 + 6.9.
  auto layout = fit_agg_slots(slots, std::nullopt, {10, 6, 0}, fake_measurer());
  EXPECT_TRUE(layout.scrolled);
  EXPECT_EQ(layout.first, 0u);
  // end is one past the last slot shown. At least one slot stays in the window even when the room
  // is too small for it.
  EXPECT_EQ(layout.end, 1u);  // wider than the room, still shown
  EXPECT_FALSE(layout.left_enabled);
  EXPECT_TRUE(layout.right_enabled);

  layout = fit_agg_slots(slots, std::nullopt, {10, 6, 99}, fake_measurer());
  EXPECT_EQ(layout.offset, 3u);  // clamped to the last slot
  EXPECT_EQ(layout.first, 3u);
  EXPECT_TRUE(layout.left_enabled);
  EXPECT_FALSE(layout.right_enabled);
  EXPECT_EQ(agg_offset_after_left(layout.offset), 2u);
  // Going right stops at the last slot, index 3 of 4.
  EXPECT_EQ(agg_offset_after_right(layout.offset, 4), 3u);

  // Room for two slots past the arrows: 2 * (14 + 6) + two slots + one gap.
  const float slot_w = 3 * 6.6f + 4 + 6.9f;
  // That is 40 + 61.4 + 6 = 107.4, and the extra 0.5 keeps float rounding from pushing the second
  // slot out. All four slots would need 114.4, so the strip still scrolls.
  layout = fit_agg_slots(slots, std::nullopt, {40 + 2 * slot_w + 6 + 0.5f, 6, 1}, fake_measurer());
  EXPECT_EQ(layout.first, 1u);
  EXPECT_EQ(layout.end, 3u);
}

TEST(AggFit, EmptyCustomListDrawsNothing) {
  auto tab = make_tab({{"price"}});
  // An empty custom list is a valid choice and does not fall back to a preset. The old offset of 5
  // must then become 0, and a step to the right must not compute a last index of 0 - 1.
  tab.view.col_agg_group = {agg::AggGroupChoice::custom({})};
  tab.grid.agg_slot_offset = 5;
  select_cols(tab, 0, 0);
  const auto r = resolve_agg_group(tab);
  EXPECT_EQ(r.fns.size(), 0u);
  const auto slots = agg_slot_values(tab, r.fns, Instant{});
  const auto layout = fit_agg_slots(slots, std::nullopt, {0, 6, 5}, fake_measurer());
  EXPECT_TRUE(layout.levels.empty());
  EXPECT_EQ(layout.first, layout.end);
  EXPECT_EQ(layout.offset, 0u);
  EXPECT_EQ(agg_offset_after_right(5, 0), 0u);
}

TEST(AggGroupButton, FixedWidthAndClicks) {
  // "Data Quality" is the widest name: 12 chars at 10 pt, + 4, + one glyph at 8 pt.
  EXPECT_FLOAT_EQ(agg_group_button_width(fake_measurer()), 12 * 6.0f + 4 + 8 * 0.6f);
  // The switcher and the picker are never open together here: opening one closes the other. A
  // click on another header moves the picker there, a second click on the same header closes it.
  grid::GridState g;
  g.agg_picker_slot = 2;
  agg_click_group_button(g);
  EXPECT_TRUE(g.agg_switcher_open);
  EXPECT_FALSE(g.agg_picker_slot.has_value());
  agg_click_header(g, 1);
  EXPECT_FALSE(g.agg_switcher_open);
  EXPECT_EQ(g.agg_picker_slot, 1u);
  agg_click_header(g, 3);
  EXPECT_EQ(g.agg_picker_slot, 3u);
  agg_click_header(g, 3);
  EXPECT_FALSE(g.agg_picker_slot.has_value());
}

TEST(AggApplyChoice, WritesSelectedColumnsOnly) {
  auto tab = make_tab({{"a"}, {"b"}, {"c"}});
  tab.view.col_agg_group.resize(2);  // column 2 lies beyond the list
  const auto fin = agg::AggGroupChoice::preset(agg::AggGroup::Finance);
  apply_agg_choice(tab, fin);  // no selection
  EXPECT_FALSE(tab.grid.aggregates_changed);
  // Column 2 is selected but has no entry, so only column 1 is written and the list does not grow.
  select_cols(tab, 2, 1);
  apply_agg_choice(tab, fin);
  EXPECT_FALSE(tab.view.col_agg_group[0].has_value());
  EXPECT_EQ(tab.view.col_agg_group[1], fin);
  EXPECT_EQ(tab.view.col_agg_group.size(), 2u);
  EXPECT_TRUE(tab.grid.aggregates_changed);
  // A new choice asks for new aggregates only; the rows and columns shown stay as they are.
  EXPECT_FALSE(tab.grid.view_changed);

  // Cleared so that the next call, which must store nothing, can be seen to leave it alone.
  tab.grid.aggregates_changed = false;
  // One corner past the visible columns voids the whole selection, so column 1 keeps its choice
  // although it lies inside.
  select_cols(tab, 1, 3);  // past the visible columns: nothing stored
  apply_agg_choice(tab, agg::AggGroupChoice::custom({}));
  EXPECT_EQ(tab.view.col_agg_group[1], fin);
  EXPECT_FALSE(tab.grid.aggregates_changed);
}

TEST(AggReserve, CountsEachChipWithSpacing) {
  auto tab = make_tab({{"a"}});
  EXPECT_EQ(agg_width_reserve(tab, std::nullopt, 6, fake_measurer()), 0);
  tab.load_status = engine::load_status::Loading{};
  tab.lossy = true;
  const float mono = 11.5f * 0.6f;
  // Three chips, each followed by a spacing of 6; the text has 20 characters, so the sum is 13 + 6
  // + 34.5 + 6 + 138 + 6 = 203.5.
  EXPECT_FLOAT_EQ(agg_width_reserve(tab, std::string("2 columns auto-typed"), 6, fake_measurer()),
                  13 + 6 + 5 * mono + 6 + 20 * mono + 6);
}

}  // namespace
}  // namespace velmora::ui

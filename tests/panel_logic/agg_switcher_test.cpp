/*
 * Covers the two popups of the aggregate strip: the switcher, which swaps the whole function list
 * of the selected columns, and the picker, which replaces the function of one slot. Their content
 * is worked out from the tab or from a given choice; choosing an entry then writes into
 * view.col_agg_group for the selected columns and closes the popup. Leaving a custom list through
 * the switcher also returns an action that carries this list, so that it can join the recent sets.
 */
#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "panel_logic/agg_switcher.hpp"
#include "panel_logic/agg_tables.hpp"

namespace velmora::ui {
namespace {

using agg::AggFn;
using agg::AggGroup;
using agg::AggGroupChoice;
using testing::select_cols;

// A tab whose per-column aggregate list covers every column.
engine::TabDocument make_tab(const std::vector<testing::ColSpec>& cols) {
  auto tab = testing::make_tab(cols);
  // Storing a choice does not grow this list, so a column without an entry would silently keep
  // nothing.
  tab.view.col_agg_group.resize(cols.size());
  return tab;
}

TEST(AnchoredPopup, OpensTowardsTheLargerRoomAndNeverLeftOfEight) {
  const Rect content{{0, 0}, {1000, 800}};
  struct Case {
    Rect anchor;
    float width;
    PopupPlacement want;
  };
  // The right edges of popup and anchor line up: 600 + 40 - 260 = 380. A gap of 5 is left to the
  // anchor, which gives 770 - 5 = 765 above it and 100 + 20 + 5 = 125 below it. Near the left edge
  // 10 + 40 - 260 = -210 is raised to 8. In the last case both sides have 390 of room, and the tie
  // goes downwards.
  const std::vector<Case> cases = {
      {Rect::from_size({600, 770}, {40, 20}),
       260,
       {380, 765, true}},  // foot of the window: upwards
      {Rect::from_size({600, 100}, {40, 20}), 150, {490, 125, false}},
      {Rect::from_size({10, 770}, {40, 20}), 260, {8, 765, true}},      // near the left edge
      {Rect::from_size({600, 390}, {40, 20}), 200, {440, 415, false}},  // equal room: downwards
  };
  for (const auto& c : cases)
    EXPECT_EQ(anchored_popup(c.anchor, content, c.width), c.want);
}

TEST(AggSwitcherRows, PresetsRecentSetsSelectionAndDetail) {
  const std::vector<std::vector<AggFn>> recent = {{AggFn::Sum, AggFn::Median, AggFn::P90},
                                                  {AggFn::Count}};
  auto rows = agg_switcher_rows(std::nullopt, recent);
  ASSERT_EQ(rows.size(), 7u);
  const std::vector<std::string> labels = {"Number", "Statistics",   "Finance",
                                           "Text",   "Data Quality", "SUM \u00B7 MEDIAN \u00B7 P90",
                                           "COUNT"};
  // The five presets come first, then the recent sets in the order given.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].label, labels[i]);
    EXPECT_EQ(rows[i].recent, i >= 5);
    EXPECT_EQ(rows[i].selected, i == 0);  // no selection: Number
  }
  // The id of a recent row is its index among the recent sets, not among the rows.
  EXPECT_EQ(rows[5].id, "0");
  EXPECT_EQ(agg_switcher_detail(rows, 0), "SUM \u00B7 AVG \u00B7 COUNT \u00B7 UNIQ");
  // A recent row already lists its functions in its label, so its detail is only a dash, the same
  // as for no row.
  EXPECT_EQ(agg_switcher_detail(rows, 5), "\u2014");
  EXPECT_EQ(agg_switcher_detail(rows, std::nullopt), "\u2014");

  rows = agg_switcher_rows(AggGroupChoice::custom({AggFn::Count}), recent);
  // A custom choice selects the recent row with the same functions, here {Count} in row 6.
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].selected, i == 6);
  // A custom list holding a preset's functions is not that preset.
  const auto general = agg::agg_group_fns(AggGroup::General);
  rows = agg_switcher_rows(AggGroupChoice::custom({general.begin(), general.end()}), {});
  EXPECT_EQ(rows.size(), 5u);
  for (const auto& r : rows)
    EXPECT_FALSE(r.selected);
}

TEST(AggSwitcherChoice, WritesTheSelectionAndReportsTheCustomSetLeft) {
  auto tab = make_tab({{"a"}, {"b"}, {"c"}, {"d"}});
  select_cols(tab, 0, 2);
  tab.grid.agg_switcher_open = true;
  EXPECT_EQ(choose_agg_switcher_row(tab, AggGroupChoice::preset(AggGroup::Statistics)),
            app::UiAction{});  // leaving a preset pushes nothing
  EXPECT_FALSE(tab.grid.agg_switcher_open);
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(tab.view.col_agg_group[c], AggGroupChoice::preset(AggGroup::Statistics));
  // Column 3 lies outside the selection and stays without a choice.
  EXPECT_FALSE(tab.view.col_agg_group[3]);
  EXPECT_TRUE(tab.grid.aggregates_changed);

  const std::vector<AggFn> mine{AggFn::Max, AggFn::Min};
  choose_agg_switcher_row(tab, AggGroupChoice::custom(mine));
  // The action must hold the list that was stored before this call, so it has to be read before
  // the columns are overwritten. The order Max, Min is kept.
  EXPECT_EQ(choose_agg_switcher_row(tab, AggGroupChoice::preset(AggGroup::Finance)),
            app::UiAction{app::ui_action::PushRecentAggSet{mine}});

  // Without a selection nothing is stored, the switcher still closes.
  auto plain = make_tab({{"a"}});
  plain.grid.agg_switcher_open = true;
  EXPECT_EQ(choose_agg_switcher_row(plain, AggGroupChoice::preset(AggGroup::Text)),
            app::UiAction{});
  EXPECT_FALSE(plain.grid.agg_switcher_open);
  for (const auto& e : plain.view.col_agg_group)
    EXPECT_FALSE(e);
}

TEST(AggPicker, OfferedFunctionsByColumnMix) {
  auto tab = make_tab({{"n"}, {"t", false}, {"m"}});
  EXPECT_TRUE(agg_offered_fns(tab).empty());  // no selection

  select_cols(tab, 1, 1);
  EXPECT_EQ(agg_offered_fns(tab), (std::vector<AggFn>{AggFn::Count, AggFn::NullCount, AggFn::NUniq,
                                                      AggFn::MinLen, AggFn::MaxLen}));
  select_cols(tab, 2, 2);
  auto fns = agg_offered_fns(tab);
  // All 16 functions less the two text lengths. A selection that mixes numbers and text, as below,
  // is offered all 16.
  EXPECT_EQ(fns.size(), 14u);
  EXPECT_EQ(std::count(fns.begin(), fns.end(), AggFn::MinLen), 0);
  select_cols(tab, 2, 0);  // reversed corners
  EXPECT_EQ(agg_offered_fns(tab).size(), 16u);
  select_cols(tab, 0, 3);  // past the visible columns
  EXPECT_TRUE(agg_offered_fns(tab).empty());

  tab.view.col_visible = {true, false, true};  // display 1 is now column 2
  select_cols(tab, 1, 1);
  EXPECT_EQ(agg_offered_fns(tab).size(), 14u);
  // Whether a column is numeric is read from the frame, so without one even a number column is
  // offered the five text functions.
  tab.buffer.frame.reset();  // no data yet: not numeric
  EXPECT_EQ(agg_offered_fns(tab).size(), 5u);
}

TEST(AggPicker, ReplacingASlotMakesACustomListAndClosesThePicker) {
  auto tab = make_tab({{"n"}});
  select_cols(tab, 0, 0);
  // Nothing is stored yet, so the slots are those of the General preset: Sum, Avg, Count, NUniq.
  // Slot 4 is one past the end.
  EXPECT_EQ(agg_slot_current_fn(tab, 2), AggFn::Count);
  EXPECT_EQ(agg_slot_current_fn(tab, 4), std::nullopt);

  tab.grid.agg_picker_slot = 2;
  // The preset's functions are copied, slot 2 is replaced in the copy, and the copy is stored as a
  // custom list; the preset itself does not change.
  choose_agg_picker_fn(tab, 2, AggFn::Median);
  EXPECT_FALSE(tab.grid.agg_picker_slot);
  EXPECT_EQ(tab.view.col_agg_group[0],
            AggGroupChoice::custom({AggFn::Sum, AggFn::Avg, AggFn::Median, AggFn::NUniq}));
  EXPECT_EQ(agg_group_button_label(&*tab.view.col_agg_group[0]), "Custom");

  // The same function again still gives a custom list, unchanged.
  auto other = make_tab({{"n"}});
  select_cols(other, 0, 0);
  choose_agg_picker_fn(other, 0, AggFn::Sum);
  EXPECT_EQ(other.view.col_agg_group[0],
            AggGroupChoice::custom({AggFn::Sum, AggFn::Avg, AggFn::Count, AggFn::NUniq}));
  // A slot past the list keeps the list as it is.
  choose_agg_picker_fn(other, 9, AggFn::Mode);
  EXPECT_EQ(other.view.col_agg_group[0],
            AggGroupChoice::custom({AggFn::Sum, AggFn::Avg, AggFn::Count, AggFn::NUniq}));
}

TEST(AggPicker, ClosesWhenItsSlotIsNoLongerDrawn) {
  grid::GridState g;
  const std::vector<std::uint64_t> drawn{1, 2, 3};
  EXPECT_EQ(agg_picker_open_slot(g, drawn), std::nullopt);
  g.agg_picker_slot = 2;
  EXPECT_EQ(agg_picker_open_slot(g, drawn), 2u);
  g.agg_picker_slot = 5;
  EXPECT_EQ(agg_picker_open_slot(g, drawn), std::nullopt);
  // The stored slot is cleared too, not just left out of the result, so the picker does not open
  // again by itself when slot 5 is drawn later.
  EXPECT_FALSE(g.agg_picker_slot);
}

}  // namespace
}  // namespace velmora::ui

// The heat-map split button and options: scope, apply and toggle, range
// texts, recent scales, scope line and swatch colours.

#include <cmath>

#include <gtest/gtest.h>

#include "tab_fixture.hpp"
#include "toolbar_logic/heatmap.hpp"

namespace velmora::ui {
namespace {

using testing::rect;
using testing::sample_tab;
using Rows = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

TEST(HeatmapScope, NumericColumnsOfTheSelectionOrTheTable) {
  engine::TabDocument tab = sample_tab();
  tab.view.col_visible[4] = false;
  EXPECT_EQ(heatmap_scope_columns(&tab), (std::vector<std::uint64_t>{0, 2, 4}));
  tab.grid.selection = rect(1, 3, 1, 3);  // one cell: the whole table
  EXPECT_EQ(heatmap_scope_columns(&tab).size(), 3u);
  tab.grid.selection = rect(0, 1, 2, 1);  // text cells only
  EXPECT_TRUE(heatmap_scope_columns(&tab).empty());
  tab.grid.selection = rect(0, 3, 2, 1);  // positions 1..3 -> 1 2 3
  EXPECT_EQ(heatmap_scope_columns(&tab), std::vector<std::uint64_t>{2});
  EXPECT_TRUE(heatmap_scope_columns(nullptr).empty());
}

// The toolbar reads the scope every frame; over a very wide table a walk
// over every column per frame is what froze it. The cached answer equals the
// walk and is rebuilt only when what it derives from changes.
TEST(HeatmapScopeCache, RebuildsOnlyWhenTheScopeOrTheHeatMapsChange) {
  engine::TabDocument tab = sample_tab();
  HeatPanelState st;
  HeatScopeCache cache;
  std::uint64_t builds = 0;
  // Asks twice, as two frames would: equal to the walk, built at most once.
  auto frames = [&](bool rebuilt) {
    const HeatScopeFacts first = cache.get(&tab, st.heat_edits);
    EXPECT_EQ(cache.get(&tab, st.heat_edits), heat_scope_facts(&tab));
    builds += rebuilt ? 1 : 0;
    EXPECT_EQ(cache.builds(), builds);
    return first;
  };
  EXPECT_EQ(frames(true).size, 3u);
  tab.grid.selection = rect(2, 2, 2, 2);  // one cell: the same scope
  frames(false);
  tab.grid.selection = rect(0, 2, 3, 4);  // price amb qty
  EXPECT_EQ(frames(true).size, 2u);
  tab.grid.selection = rect(3, 4, 0, 2);  // the same cells from the other corner
  frames(false);

  heatmap_toggle(&tab, st);  // the button's click
  EXPECT_TRUE(frames(true).active);
  tab.view.col_order = {0, 1, 3, 2, 4};  // another column under the same positions
  EXPECT_EQ(frames(true).size, 2u);
  tab.view.col_visible[4] = false;  // hidden: the positions now end at the table's end
  EXPECT_EQ(frames(true).size, 1u);

  view::ViewSpec restored = tab.view;  // a restored view brings its own heat list
  for (auto& h : restored.heat)
    h.reset();
  tab.view = std::move(restored);
  EXPECT_FALSE(frames(true).active);

  tab.buffer.frame = *frame::Table::make(
      tab.buffer.names,
      {testing::int_column({1, 2, 3, 4}), testing::text_column({"a", "b", "c", "d"}),
       testing::text_column({"1", "2", "3", "4"}),
       testing::text_column({"1,234", "2,5", "3", "4,75"}), testing::int_column({10, 20, 30, 40})});
  tab.data_version += 1;  // price became text
  EXPECT_EQ(frames(true).size, 0u);

  engine::TabDocument other = sample_tab();  // a tab switch
  other.tab_id = 8;
  EXPECT_EQ(cache.get(&other, st.heat_edits), heat_scope_facts(&other));
  EXPECT_EQ(cache.builds(), ++builds);
  EXPECT_EQ(cache.get(nullptr, st.heat_edits), HeatScopeFacts{});
}

// The hover hint is asked for every frame the button is hovered: kept while
// its scope holds, equal to a fresh one.
TEST(HeatHintCache, RebuildsOnlyWhenTheScopeChanges) {
  engine::TabDocument tab = sample_tab();
  HeatHintCache cache;
  std::uint64_t builds = 0;
  auto frames = [&](bool rebuilt) {
    EXPECT_EQ(cache.get(tab), heatmap_hover_hint(tab));
    EXPECT_EQ(cache.get(tab), heatmap_hover_hint(tab));
    builds += rebuilt ? 1 : 0;
    EXPECT_EQ(cache.builds(), builds);
  };
  frames(true);
  tab.grid.selection = rect(2, 2, 2, 2);  // one cell: the same hint
  frames(false);
  tab.grid.selection = rect(0, 2, 3, 4);
  frames(true);
  tab.grid.selection = rect(1, 2, 3, 4);  // other rows
  frames(true);
  tab.view.col_order = {0, 1, 3, 2, 4};  // another column under the same positions
  frames(true);
  tab.data_version += 1;
  frames(true);
  engine::TabDocument other = sample_tab();  // a tab switch
  other.tab_id = 8;
  EXPECT_EQ(cache.get(other), heatmap_hover_hint(other));
  EXPECT_EQ(cache.builds(), ++builds);
}

struct BoundCase {
  const char* text;
  std::optional<double> value;
};

TEST(HeatmapRange, OnlyFiniteNumbersOverrideTheScale) {
  const BoundCase cases[] = {
      {" 12.5 ", 12.5},
      {"-3", -3.0},
      {"1e3", 1000.0},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"abc", std::nullopt},
      {"12.5x", std::nullopt},
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"inf", std::nullopt},
      {"-Infinity", std::nullopt},
      {"1e400", std::nullopt},
  };
  for (const BoundCase& c : cases)
    EXPECT_EQ(parse_heat_bound(c.text), c.value) << c.text;
}

TEST(HeatmapRange, RowRangeOnlyForPartOfTheRows) {
  engine::TabDocument tab = sample_tab();  // 4 display rows
  const std::pair<std::optional<grid::CellRect>, Rows> cases[] = {
      {std::nullopt, std::nullopt},      {rect(1, 0, 1, 0), std::nullopt},  // one cell
      {rect(0, 0, 3, 2), std::nullopt},                                     // all rows
      {rect(0, 0, 99, 2), std::nullopt},  // beyond the end: still all rows
      {rect(1, 0, 2, 2), Rows{{1, 2}}},  {rect(2, 2, 1, 0), Rows{{1, 2}}},  // dragged upwards
      {rect(1, 0, 99, 2), Rows{{1, 3}}},                                    // cut to the last row
  };
  for (const auto& [sel, rows] : cases) {
    tab.grid.selection = sel;
    EXPECT_EQ(heat_row_range(tab), rows);
  }
}

TEST(HeatmapApply, NewEntriesTakeTheRowRangeExistingOnesKeepIt) {
  engine::TabDocument tab = sample_tab();
  HeatPanelState st;
  st.min_text = " 1 ";
  st.max_text = "many";
  st.scale_mode = view::HeatMode::Log;
  tab.grid.selection = rect(1, 0, 2, 2);
  heatmap_apply_to_selection(&tab, st, true);
  for (std::size_t c : {0, 2}) {
    ASSERT_TRUE(tab.view.heat[c]) << c;
    EXPECT_EQ(tab.view.heat[c]->rows, Rows({1, 2}));
    EXPECT_EQ(tab.view.heat[c]->min, 1.0);
    EXPECT_FALSE(tab.view.heat[c]->max);
    EXPECT_EQ(tab.view.heat[c]->mode, view::HeatMode::Log);
    EXPECT_EQ(tab.view.heat[c]->custom_min, (view::Rgb{0x2A, 0x6F, 0xDB}));
  }
  EXPECT_FALSE(tab.view.heat[4]);

  tab.grid.selection.reset();
  st.scale_color = view::HeatColor::Viridis;
  heatmap_apply_to_selection(&tab, st, true);
  EXPECT_EQ(tab.view.heat[0]->rows, Rows({1, 2}));
  EXPECT_EQ(tab.view.heat[0]->color, view::HeatColor::Viridis);
  ASSERT_TRUE(tab.view.heat[4]);
  EXPECT_FALSE(tab.view.heat[4]->rows);

  // Editing a range field never creates a heat-map.
  engine::TabDocument fresh = sample_tab();
  heatmap_apply_to_selection(&fresh, st, false);
  for (const auto& h : fresh.view.heat)
    EXPECT_FALSE(h);
  st.mid_text = "5";
  heatmap_apply_to_selection(&tab, st, false);
  EXPECT_EQ(tab.view.heat[2]->mid, 5.0);
  EXPECT_EQ(tab.view.heat[2]->rows, Rows({1, 2})) << "an update keeps the row range";

  tab.view.heat.resize(1);  // columns past the list are skipped
  heatmap_apply_to_selection(&tab, st, true);
  EXPECT_EQ(tab.view.heat.size(), 1u);
}

TEST(HeatmapToggle, AppliesUntilAllHaveOneThenRemoves) {
  engine::TabDocument tab = sample_tab();
  HeatPanelState st;
  tab.view.heat[0] = view::HeatSpec{};
  tab.view.heat[2] = view::HeatSpec{};
  EXPECT_TRUE(heat_scope_facts(&tab).active);
  heatmap_toggle(&tab, st);
  EXPECT_TRUE(tab.view.heat[0] && tab.view.heat[2] && tab.view.heat[4]);
  heatmap_toggle(&tab, st);
  EXPECT_FALSE(tab.view.heat[0] || tab.view.heat[2] || tab.view.heat[4]);
  EXPECT_FALSE(heat_scope_facts(&tab).active);
}

TEST(HeatmapRecent, CustomScalesAreMostRecentFirstWithoutRepeats) {
  engine::TabDocument tab = sample_tab();
  HeatPanelState st;
  heatmap_apply_custom_scale(&tab, st);
  heatmap_apply_custom_scale(&tab, st);
  ASSERT_EQ(st.recent_scales.size(), 1u);
  EXPECT_EQ(st.scale_color, view::HeatColor::Custom);
  EXPECT_EQ(tab.view.heat[0]->color, view::HeatColor::Custom);
  for (std::uint8_t i = 1; i <= 5; ++i) {
    st.custom_min = view::Rgb{i, 0, 0};
    heatmap_apply_custom_scale(&tab, st);
  }
  ASSERT_EQ(st.recent_scales.size(), 5u);
  EXPECT_EQ(st.recent_scales.front().low, (view::Rgb{5, 0, 0}));
  EXPECT_EQ(st.recent_scales.back().low, (view::Rgb{1, 0, 0})) << "the first scale fell off";

  heatmap_use_recent_scale(&tab, st, 4);
  EXPECT_EQ(st.custom_min, (view::Rgb{1, 0, 0}));
  EXPECT_EQ(st.recent_scales.front().low, (view::Rgb{5, 0, 0})) << "order unchanged";
}

TEST(HeatmapCustom, OpeningTheBlockPicksCustomWithoutApplying) {
  engine::TabDocument tab = sample_tab();
  HeatPanelState st;
  heatmap_toggle_custom(st);
  EXPECT_TRUE(st.custom_open);
  EXPECT_EQ(st.scale_color, view::HeatColor::Custom);
  for (const auto& h : tab.view.heat)
    EXPECT_FALSE(h);
  st.scale_color = view::HeatColor::Red;
  heatmap_toggle_custom(st);
  EXPECT_EQ(st.scale_color, view::HeatColor::Red) << "closing keeps the colour";
  heatmap_pick_mode(&tab, st, view::HeatMode::Diverging);
  EXPECT_EQ(tab.view.heat[0]->mode, view::HeatMode::Diverging);
}

TEST(HeatmapScopeLine, NamesTheScope) {
  engine::TabDocument tab = sample_tab();
  auto line = [&] { return heatmap_scope_line(tab, heat_scope_facts(&tab)); };
  EXPECT_EQ(line(), "Scope: all numeric columns");
  tab.grid.selection = rect(0, 2, 3, 2);
  EXPECT_EQ(line(), "Scope: price");
  tab.grid.selection = rect(0, 2, 3, 4);
  EXPECT_EQ(line(), "Scope: 2 columns");
  tab.grid.selection = rect(0, 0, 3, 4);
  EXPECT_EQ(line(), "Scope: all numeric columns");
  tab.grid.selection = rect(0, 1, 3, 1);
  EXPECT_EQ(line(), "Scope: no numeric columns");

  tab.grid.selection = rect(1, 0, 2, 2);
  EXPECT_EQ(heatmap_hover_hint(tab),
            grid::HighlightTarget(grid::highlight::Cells{{0, 2}, 1, 2, 0}));
  tab.grid.selection.reset();
  EXPECT_EQ(heatmap_hover_hint(tab), grid::HighlightTarget(grid::highlight::Columns{{0, 2, 4}}));
}

TEST(HeatmapSwatch, GradientSegmentsRunThroughTheStops) {
  const Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255};
  EXPECT_EQ(swatch_segment_colors({black}), std::vector<Rgba>{black});
  EXPECT_TRUE(swatch_segment_colors({}).empty());
  const std::vector<Rgba> two = swatch_segment_colors({black, white});
  ASSERT_EQ(two.size(), 32u);
  EXPECT_EQ(two[0].r, 4);     // t = 0.5 / 32
  EXPECT_EQ(two[31].r, 251);  // t = 31.5 / 32
  const std::vector<Rgba> three = swatch_segment_colors({black, white, black});
  EXPECT_EQ(three[15].r, 247);  // t = 0.96875: near the second stop
  EXPECT_EQ(three[16].r, 247);  // t = 1.03125: just past it
  HeatPanelState st;
  const ui::Palette& p = palette(Theme::Dark);
  EXPECT_EQ(heat_swatch_colors(view::HeatColor::Viridis, p, st).size(), 4u);
  EXPECT_EQ(heat_swatch_colors(view::HeatColor::Custom, p, st)[2], (Rgba{0xD9, 0x40, 0x40, 255}));
  EXPECT_EQ(heat_swatch_colors(view::HeatColor::Green, p, st), std::vector<Rgba>{p[pal::kGreen]});
  EXPECT_EQ(heat_color_name(view::HeatColor::Purple), "Purple");
}

}  // namespace
}  // namespace velmora::ui

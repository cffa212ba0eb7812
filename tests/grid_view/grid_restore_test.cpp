// What a restored tab's grid shows, headless: the row a saved first visible
// row names is the row a restore scrolls to, also in a table too tall for
// the toolkit's own scroll range; and a tab first drawn after its load ended
// fits its columns to the whole file's sample, not only to its first rows.

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "grid_harness.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "view/column_settings.hpp"

namespace velmora::grid {
namespace {

using ui::testing::ColSpec;

class GridRestore : public testing::GridHarness {};

// A start-aligned scroll, as the restore posts it.
void scroll_to_top(engine::TabDocument& tab, std::uint64_t row) {
  tab.grid.scroll_to_row = row;
  tab.grid.align_top = true;
  tab.grid.align_bottom = false;
}

TEST_F(GridRestore, TheRowScrolledToTheTopIsTheRowSavedAgain) {
  // 50 rows fit the toolkit's range; a million rows need the table's own offset.
  for (std::size_t rows : {50u, 1'000'000u}) {
    engine::TabDocument tab = ui::testing::make_tab({{"n", true}, {"t", false}}, rows);
    view::reset_column_settings(tab.view, 2);
    settle(tab);
    const std::uint64_t target = rows == 50 ? 25 : 400'000;
    for (int cycle = 0; cycle < 3; ++cycle) {
      const std::uint64_t saved = cycle == 0 ? target : tab.first_visible_row;
      scroll_to_top(tab, saved);
      settle(tab);
      EXPECT_EQ(tab.first_visible_row, target) << rows << " rows, cycle " << cycle;
    }
  }
}

// A tab first drawn with a scroll to a row of its last screenful, as a
// restored tab that was not the active one: the table's first frame has no
// vertical scroll bar, the next one has and fits the columns again. The view
// stays at the table's end with its last row whole.
TEST_F(GridRestore, ATabFirstDrawnInItsLastScreenfulShowsItsLastRowWhole) {
  engine::TabDocument tab = ui::testing::make_tab({{"n", true}, {"t", false}}, 500);
  view::reset_column_settings(tab.view, 2);
  scroll_to_top(tab, 480);
  settle(tab, 6);
  const ImGuiWindow* area = scroll_area();
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(area->ScrollbarY);
  EXPECT_GT(area->ScrollMax.y, 0.0f);
  EXPECT_EQ(area->Scroll.y, area->ScrollMax.y) << "scrolled to the end";
  ASSERT_TRUE(tab.table_viewport.has_value());
  EXPECT_EQ(tab.table_viewport->row_end, 500u);
}

TEST_F(GridRestore, AFirstDrawAfterTheLoadFitsTheWholeFilesNumbers) {
  // The first rows hold one-digit numbers; the whole-file sample taken when
  // the load ended, while no pane showed the tab, found seven digits.
  engine::TabDocument shown_early = ui::testing::make_tab({{"id", true}, {"name", false}}, 3);
  view::reset_column_settings(shown_early.view, 2);
  engine::TabDocument shown_late = ui::testing::make_tab({{"id", true}, {"name", false}}, 3);
  view::reset_column_settings(shown_late.view, 2);
  shown_late.tab_id = shown_early.tab_id + 1;
  grid::WidthSample wide;
  wide.max_len = wide.p95_len = wide.p75_len = 9;
  wide.int_digits = 7;
  wide.frac_digits = 1;
  shown_late.latest_width_sample =
      engine::WidthSampleRecord{{wide, grid::WidthSample{2, 2, 2}}, 3, shown_late.data_version};
  settle(shown_early);
  const std::optional<float> narrow = stored_width(shown_early, 0);
  settle(shown_late);
  ASSERT_TRUE(shown_late.layout_cache.statistics);
  EXPECT_EQ(shown_late.layout_cache.statistics->shapes[0].int_digits, 7u);
  const std::optional<float> fitted = stored_width(shown_late, 0);
  ASSERT_TRUE(narrow && fitted);
  EXPECT_GT(*fitted, *narrow) << "wide enough for seven-digit numbers";
}

}  // namespace
}  // namespace velmora::grid

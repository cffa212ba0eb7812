// Scrolls to a row of a grouped view, headless through the grid frame: the
// row lands where it shows, below the group headers pinned at the top of the
// body, and a search hit in a collapsed group is scrolled to once the layout
// that opens the group is in place.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compute/grouped_layout.hpp"
#include "compute/grouping.hpp"
#include "engine/tab_document.hpp"
#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "grid_harness.hpp"
#include "grid_model/row_geometry.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "view/column_settings.hpp"

namespace velmora::grid {
namespace {

constexpr std::size_t kRows = 300;

// Grouped by "part" (p0 for rows 0..149, p1 after) and "sub" (s0 to s5, 50
// rows each); "id" is the row number from 1. Display rows: p0 0, s0 1, its
// rows 2..51, s1 52, s2 103 with rows 104..153, p1 154, s3 155, ...
engine::TabDocument grouped_tab(std::uint64_t id, const view::CollapsedSet& collapsed = {}) {
  frame::ChunkBuilder part(frame::DataType::Utf8), sub(frame::DataType::Utf8),
      ids(frame::DataType::Int64);
  for (std::size_t r = 0; r < kRows; ++r) {
    part.push_text("p" + std::to_string(r / 150));
    sub.push_text("s" + std::to_string(r / 50));
    ids.push_i64(static_cast<std::int64_t>(r + 1));
  }
  std::vector<frame::Column> cols;
  cols.push_back(frame::Column::from_chunk(part.finish()));
  cols.push_back(frame::Column::from_chunk(sub.finish()));
  cols.push_back(frame::Column::from_chunk(ids.finish()));
  engine::TabDocument tab =
      ui::testing::tab_of_columns({"part", "sub", "id"}, std::move(cols), kRows);
  tab.tab_id = id;
  view::reset_column_settings(tab.view, 3);
  tab.view.group_by = {view::GroupKey{0, true}, view::GroupKey{1, true}};
  tab.applied_group_keys = tab.view.group_by;
  tab.view.collapsed = collapsed;
  compute::TextInterner interner;
  std::vector<compute::GroupHeader> headers;
  const std::vector<std::size_t> by{0, 1};
  std::atomic<bool> cancel{false};
  auto rows = std::make_shared<compute::RowList>(compute::build_group_level(
      tab.buffer, *tab.display_rows, by, 0, 0, compute::kNoParent, headers, interner, cancel));
  tab.display_rows = std::move(rows);
  tab.grouped_layout = compute::build_grouped_layout(headers, collapsed);
  tab.group_headers = std::make_shared<const std::vector<compute::GroupHeader>>(std::move(headers));
  return tab;
}

class GridGroupScroll : public testing::GridHarness {
 protected:
  const double row_h = row_geometry(1.0f, false).row_height(1);

  // How far display row `r` lies below the body's top, from the anchor the
  // frame recorded for the first visible row.
  static double below_top(const engine::TabDocument& tab, std::uint64_t r) {
    const RowAnchor& a = *tab.grid.top_anchor;
    return (static_cast<double>(r) - static_cast<double>(a.row)) *
               row_geometry(1.0f, false).row_height(1) +
           a.offset;
  }

  void start_with_top(engine::TabDocument& tab, std::uint64_t top) {
    tab.grid.restore_scroll = RowAnchor{top, 0.0f};
    settle(tab, 6);
    ASSERT_TRUE(tab.grid.top_anchor && tab.grid.body_rect);
    ASSERT_EQ(tab.grid.top_anchor->row, top);
  }
};

// Row position 133 is display row 137, in s2 of p0: both headers are pinned
// over the two rows at the top while it is there, so it lands two rows down.
// Go to row, a search jump and Ctrl+Home from below; a search jump to a row
// the view shows under the pinned headers.
TEST_F(GridGroupScroll, ARowScrolledToLandsBelowThePinnedHeaders) {
  struct Case {
    const char* name;
    std::uint64_t top;     // the view's first row before
    std::uint64_t target;  // the display row that must show
    std::function<void(GridState&)> post;
  };
  const Case cases[] = {
      {"go to row", 250, 137,
       [](GridState& g) {
         g.goto_request = GotoRequest{133, {}};
       }},
      {"search jump", 250, 137,
       [](GridState& g) {
         g.search_hit = SearchHit{133, 2};
         g.search_jump = true;
       }},
      {"Ctrl+Home", 250, 2,
       [](GridState& g) {
         g.nav_command = NavCommand{NavCode::TableStart, {}, 0, 0};
       }},
      {"a row under the headers", 120, 121,
       [](GridState& g) {
         g.search_hit = SearchHit{117, 2};
         g.search_jump = true;
       }},
  };
  std::uint64_t id = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::TabDocument tab = grouped_tab(id++);
    start_with_top(tab, c.top);
    c.post(tab.grid);
    settle(tab, 10);
    ASSERT_TRUE(tab.grid.top_anchor);
    EXPECT_NEAR(below_top(tab, c.target), 2 * row_h, 0.5);
  }
}

// Enter on a hit inside collapsed s2 opens the group; the layout that shows
// its rows comes after this frame (the job pump builds it). The view then
// scrolls to the hit, below the pinned headers.
TEST_F(GridGroupScroll, AHitInACollapsedGroupIsScrolledToOnceTheGroupShows) {
  engine::TabDocument tab = grouped_tab(70, {{"p0", "s2"}});
  start_with_top(tab, 0);
  tab.grid.search_hit = SearchHit{133, 2};
  tab.grid.search_jump = true;
  engine::expand_groups_containing_row(tab, 133);
  ASSERT_TRUE(tab.view.collapsed.empty());
  ASSERT_TRUE(tab.grid.layout_changed);
  show(tab);  // still the layout with s2 collapsed
  tab.grouped_layout = compute::build_grouped_layout(*tab.group_headers, tab.view.collapsed);
  tab.grid.layout_changed = false;
  settle(tab, 10);
  ASSERT_TRUE(tab.grid.top_anchor && tab.grid.body_rect);
  const double y = below_top(tab, 137);
  EXPECT_GE(y, 2 * row_h - 0.5);
  EXPECT_LE(y + row_h, tab.grid.body_rect->height() + 0.5);
}

}  // namespace
}  // namespace velmora::grid

// The geometry the grid frame paints over the table, and the menu items'
// effects on the view rules and grid state.

#include <gtest/gtest.h>

#include <algorithm>

#include "grid_model/context_menus.hpp"
#include "grid_model/frame_overlays.hpp"

namespace velmora::grid {
namespace {

TEST(PositionsInOrder, ListOrderAndHiddenColumnsSkipped) {
  const std::vector<std::size_t> visible{4, 2, 7};
  EXPECT_EQ(positions_in_order(visible, std::vector<std::uint64_t>{7, 3, 4}),
            (std::vector<std::uint64_t>{2, 0}));
  EXPECT_TRUE(positions_in_order(visible, std::vector<std::uint64_t>{}).empty());
  // A long list goes through the order's inverse: same answer, out-of-range
  // and hidden columns skipped alike.
  const std::vector<std::uint64_t> many{7, 3, 4, 99, 2, 0, 7, 1, 5, 6, 4};
  EXPECT_EQ(positions_in_order(visible, many), (std::vector<std::uint64_t>{2, 0, 1, 2, 0}));
}

TEST(UniformRowTopOffset, IndexWhenBuiltElseDefaultHeight) {
  EXPECT_DOUBLE_EQ(uniform_row_top_offset(nullptr, 18, 6, 24, 10'000'000'000ull), 24e10);
  RowHeightIndex index;
  EXPECT_DOUBLE_EQ(uniform_row_top_offset(&index, 18, 6, 30, 3), 90.0);  // not built
  reset_row_heights(index, 5, 2);
  EXPECT_DOUBLE_EQ(uniform_row_top_offset(&index, 18, 6, 30, 3), 3 * (6 + 2 * 18.0));
}

TEST(LaidOutRowSpan, RunOfRowsAndNearestEnd) {
  LaidOutRowSpan rows;
  EXPECT_FALSE(rows.nearest(3, {}));
  for (std::uint64_t r = 10; r < 13; ++r)
    rows.record(r, 100.0f + 20.0f * (r - 10));
  rows.record(11, 121.0f);  // the second region rewrites a row
  const RowTopFn top = [](std::uint64_t r) { return 20.0 * static_cast<double>(r); };
  EXPECT_EQ(rows.nearest(11, top), 121.0f);
  EXPECT_EQ(rows.nearest(15, top), 140.0f + 60.0f);  // below: from the last row
  EXPECT_EQ(rows.nearest(8, top), 100.0f - 40.0f);   // above: from the first row
  rows.record(40, 5.0f);                             // not continuing the run: a new run
  EXPECT_EQ(rows.first(), 40u);
  EXPECT_EQ(rows.count(), 1u);
}

TEST(TopRowOfView, TheRowAScrollToTheTopLeftThere) {
  struct Case {
    std::uint64_t first, end;
    double offset, height;
    std::uint64_t want;
  };
  const Case cases[] = {
      {24, 60, -20.0, 24.0, 25},  // a start-aligned scroll to 25 left 4 points of 24
      {25, 60, 0.0, 24.0, 25},    // the row's top exactly on the body top
      {25, 60, -12.0, 24.0, 25},  // half hidden: still the top row
      {25, 60, -13.0, 24.0, 26}, {59, 60, -20.0, 24.0, 59},  // no row after it
      {7, 60, -20.0, 0.0, 7},                                // no height known
  };
  for (const Case& c : cases)
    EXPECT_EQ(top_row_of_view(c.first, c.end, c.offset, c.height), c.want)
        << c.first << " at " << c.offset;
}

// The search's hits as the job pump leaves them: `flags` applied as one
// result per `chunk` rows.
search::SearchProgress searched(const std::vector<std::uint32_t>& flags, std::size_t chunk) {
  search::SearchProgress p;
  for (std::size_t at = 0; at < flags.size(); at += chunk) {
    search::SearchResult r;
    r.start = at;
    r.hits.assign(flags.begin() + static_cast<std::ptrdiff_t>(at),
                  flags.begin() + static_cast<std::ptrdiff_t>(std::min(at + chunk, flags.size())));
    EXPECT_TRUE(search::apply_search_result(p, std::move(r)));
  }
  return p;
}

TEST(MatchStripBins, OneBinPerPointAndDensities) {
  // 10 rows into 4 points: bins [0,2) [2,5) [5,7) [7,10).
  const search::SearchProgress p = searched({1, 1, 0, 0, 0, 1, 0, 3, 3, 3}, 10);
  const StripBins b = match_strip_bins(p, 10, 4.9f);
  EXPECT_EQ(b.count, 4u);
  EXPECT_EQ(b.filled, (std::vector<StripBin>{{0, 1.0f}, {2, 0.5f}, {3, 1.0f}}));
  // Fewer rows than points: one bin per row; fewer searched rows than N
  // leave the rest empty.
  const StripBins c = match_strip_bins(searched({0, 1}, 2), 3, 500.0f);
  EXPECT_EQ(c.count, 3u);
  EXPECT_EQ(c.filled, (std::vector<StripBin>{{1, 1.0f}}));
  EXPECT_EQ(match_strip_bins(p, 0, 100.0f).count, 0u);
  EXPECT_EQ(match_strip_bins(p, 10, -3.0f).count, 1u);  // no body: one bin
}

TEST(MatchStripBins, BlockSumsGiveTheSameBinsAsEveryRow) {
  // Rows across many whole blocks and a partial one, bins that start and end
  // inside blocks, searched in uneven chunks, and a search still running.
  std::vector<std::uint32_t> flags(5 * search::kHitBlockRows + 300);
  for (std::size_t i = 0; i < flags.size(); ++i)
    flags[i] = (i % 7 == 0 || (i / 1000) % 3 == 1) ? static_cast<std::uint32_t>(1 + i % 3) : 0;
  const std::uint64_t n = flags.size() + 500;
  for (std::size_t chunk : {flags.size(), std::size_t{777}}) {
    const search::SearchProgress p = searched(flags, chunk);
    for (float h : {3.0f, 37.0f, 613.0f}) {
      const StripBins got = match_strip_bins(p, n, h);
      std::vector<StripBin> want;
      for (std::uint64_t i = 0; i < got.count; ++i) {
        const std::uint64_t s = i * n / got.count;
        const std::uint64_t e = std::min<std::uint64_t>((i + 1) * n / got.count, flags.size());
        if (s >= e) continue;
        std::uint64_t k = 0;
        for (std::uint64_t r = s; r < e; ++r)
          k += flags[r] != 0 ? 1 : 0;
        if (k != 0) want.push_back({i, static_cast<float>(static_cast<double>(k) / (e - s))});
      }
      EXPECT_EQ(got.filled, want) << "height " << h << ", chunk " << chunk;
    }
  }
}

TEST(ColumnRuns, AdjacentPositionsJoinAndUndrawnColumnsSkip) {
  const std::vector<std::size_t> visible{5, 6, 7, 8};
  // Widget columns 0 (gutter) .. 4; column 4 (position 3) not drawn.
  const std::vector<std::optional<float>> left{0.0f, 40.0f, 90.0f, 150.0f, std::nullopt};
  EXPECT_EQ(column_runs(visible, std::vector<std::uint64_t>{6, 5}, left, 300.0f),
            (std::vector<ColumnRun>{{40.0f, 150.0f}}));
  // The run reaching the last drawn column ends at the header's right edge.
  EXPECT_EQ(column_runs(visible, std::vector<std::uint64_t>{7}, left, 300.0f),
            (std::vector<ColumnRun>{{150.0f, 300.0f}}));
  EXPECT_TRUE(column_runs(visible, std::vector<std::uint64_t>{8, 99}, left, 300.0f).empty());
}

TEST(OutlineWithin, SidesOutsideTheBoundsAreLeftOut) {
  const Rect bounds{0, 0, 100, 100};
  EXPECT_EQ(outline_within({10, 10, 50, 50}, bounds).size(), 4u);
  const std::vector<Segment> cut = outline_within({-10, 20, 50, 150}, bounds);
  // Top only (bottom below, left outside); right side clipped to the bounds.
  EXPECT_EQ(cut, (std::vector<Segment>{{0, 20, 50, 20}, {50, 20, 50, 100}}));
  EXPECT_TRUE(outline_within({200, 200, 300, 300}, bounds).empty());
}

TEST(HighlightRects, WholeTableColumnsAndCells) {
  const std::vector<std::size_t> visible{0, 1, 2};
  const std::vector<std::optional<float>> left{0.0f, 40.0f, 100.0f, 160.0f};
  LaidOutRowSpan rows;
  for (std::uint64_t r = 0; r < 5; ++r)
    rows.record(r, 50.0f + 20.0f * r);
  HighlightFrame f;
  f.visible = visible;
  f.col_left = left;
  f.header_right = 220.0f;
  f.gutter_header_right = 40.0f;
  f.body_top = 50.0f;
  f.body = {0, 50, 220, 400};
  f.rows = &rows;
  f.row_top = [](std::uint64_t r) { return 20.0 * static_cast<double>(r); };
  f.display_rows = 5;
  // Whole table ends at the last row's bottom.
  EXPECT_EQ(highlight_rects(highlight::WholeTable{}, f), (std::vector<Rect>{{40, 50, 220, 150}}));
  EXPECT_EQ(highlight_rects(highlight::Columns{{2, 1}}, f),
            (std::vector<Rect>{{100, 50, 220, 150}}));
  EXPECT_EQ(highlight_rects(highlight::Cells{{0}, 3, 1, 0}, f),
            (std::vector<Rect>{{40, 70, 100, 130}}));
  // Nothing laid out: no cell outline.
  LaidOutRowSpan none;
  f.rows = &none;
  EXPECT_TRUE(highlight_rects(highlight::Cells{{0}, 0, 0, 0}, f).empty());
  EXPECT_TRUE(highlight_rects(highlight::None{}, f).empty());
}

TEST(ContextMenus, SingleSortKeyHideAndPostedCommands) {
  view::ViewSpec v;
  GridState g;
  v.sorts = {{1, view::SortDir::Desc, true}, {2, view::SortDir::Asc, false}, {0}};
  sort_by_single_key(v, g, 2, view::SortDir::Asc);
  EXPECT_EQ(v.sorts, (std::vector<view::SortKey>{{2, view::SortDir::Asc, true}}));
  EXPECT_TRUE(g.view_changed);

  v.col_visible = {true, true};
  hide_column(v, 1);
  hide_column(v, 5);  // past the list: nothing
  EXPECT_EQ(v.col_visible, (std::vector<bool>{true, false}));

  g.nav_command.code = NavCode::TranslateBy;
  g.nav_command.row_delta = 4;
  post_nav_command(g, NavCode::SelectAll);
  EXPECT_EQ(g.nav_command.code, NavCode::SelectAll);
  EXPECT_EQ(g.nav_command.row_delta, 0);
}

}  // namespace
}  // namespace velmora::grid

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "search/fixtures.hpp"
#include "search/search_job.hpp"
#include "search/step.hpp"

namespace velmora::search {
namespace {

using testing::identity;
using testing::text_table;
using Hit = grid::SearchHit;
using Step = std::pair<Hit, std::uint64_t>;  // the match and its number

// A tab-like fixture: a table, its display order, the search run over the
// first `searched` display rows with the tab's query, and the grid state.
struct Tab {
  explicit Tab(std::vector<std::vector<std::string>> rows) : buffer(text_table(rows)) {
    display = identity(buffer.row_count());
    visible.resize(buffer.column_count());
    for (std::size_t i = 0; i < visible.size(); ++i)
      visible[i] = i;
    view.col_visible.assign(visible.size(), true);
    grid.search.open = true;
    grid.search.query = "x";
  }

  void search(std::size_t searched = SIZE_MAX) {
    progress = SearchProgress{};
    auto q = current_search_query(grid.search, view, buffer.column_count());
    const std::atomic<bool> running{false};
    SearchRequest r;
    r.buffer = std::make_shared<const buffer::TableBuffer>(buffer);
    r.rows.assign(display.begin(), display.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(searched, display.size())));
    r.query = *q;
    ASSERT_TRUE(apply_search_result(progress, *search_job(r, running)));
  }

  StepInput input() const { return StepInput{buffer, display, visible, progress}; }

  std::optional<Step> step(bool backward = false) {
    if (!step_search_match(grid, view, input(), backward, &stats)) return std::nullopt;
    EXPECT_TRUE(grid.search_jump);
    grid.search_jump = false;
    return Step{*grid.search_hit, *grid.search_match_number};
  }

  std::vector<Step> steps(std::size_t n, bool backward = false) {
    std::vector<Step> out;
    for (std::size_t i = 0; i < n; ++i) {
      auto s = step(backward);
      if (!s) break;
      out.push_back(*s);
    }
    return out;
  }

  buffer::TableBuffer buffer;
  std::vector<std::uint32_t> display;
  std::vector<std::size_t> visible;
  view::ViewSpec view;
  grid::GridState grid;
  SearchProgress progress;
  StepStats stats;
};

// Matches: (0,A) (0,C) (2,B) (3,A) (3,B) (3,C).
const std::vector<std::vector<std::string>> kRows = {
    {"x", "", "x"}, {"", "", ""}, {"", "x", ""}, {"x", "X", "x"}, {"", "", ""}};

std::vector<Step> numbered(std::vector<std::pair<std::uint64_t, std::uint64_t>> cells,
                           std::vector<std::uint64_t> numbers) {
  std::vector<Step> out;
  for (std::size_t i = 0; i < cells.size(); ++i)
    out.push_back({Hit{cells[i].first, cells[i].second}, numbers[i]});
  return out;
}

TEST(StepSearchMatch, CellsForwardWrapWhenComplete) {
  Tab t(kRows);
  t.search();
  EXPECT_EQ(t.steps(7), numbered({{0, 0}, {0, 2}, {2, 1}, {3, 0}, {3, 1}, {3, 2}, {0, 0}},
                                 {1, 2, 3, 4, 5, 6, 1}));
}

TEST(StepSearchMatch, CellsBackwardWrapWhenComplete) {
  Tab t(kRows);
  t.search();
  EXPECT_EQ(t.steps(7, true), numbered({{3, 2}, {3, 1}, {3, 0}, {2, 1}, {0, 2}, {0, 0}, {3, 2}},
                                       {6, 5, 4, 3, 2, 1, 6}));
}

TEST(StepSearchMatch, NoWrapUntilEveryRowIsSearched) {
  Tab t(kRows);
  t.search(3);  // rows 0-2 of 5
  EXPECT_EQ(t.steps(5), numbered({{0, 0}, {0, 2}, {2, 1}}, {1, 2, 3}));
  EXPECT_EQ(t.grid.search_hit, (Hit{2, 1}));  // left where it was
  t.grid.search_hit.reset();
  EXPECT_EQ(t.steps(5, true), numbered({{2, 1}, {0, 2}, {0, 0}}, {3, 2, 1}));
}

TEST(StepSearchMatch, FromTheCursor) {
  Tab t(kRows);
  t.search();
  // On a matching cell: that cell first, then on.
  t.grid.cursor = grid::CellPos{3, 1};
  EXPECT_EQ(t.steps(2), numbered({{3, 1}, {3, 2}}, {5, 6}));
  EXPECT_EQ(t.grid.cursor, (grid::CellPos{3, 2})) << "the cursor follows the match";
  t.grid.search_hit.reset();
  t.grid.cursor = grid::CellPos{3, 1};
  EXPECT_EQ(t.steps(2, true), numbered({{3, 1}, {3, 0}}, {5, 4}));
  // On a cell without a match: the next match after it in reading order.
  t.grid.search_hit.reset();
  t.grid.cursor = grid::CellPos{1, 0};
  EXPECT_EQ(t.step(), (Step{{2, 1}, 3}));
  t.grid.search_hit.reset();
  t.grid.cursor = grid::CellPos{1, 0};
  EXPECT_EQ(t.step(true), (Step{{0, 2}, 2}));
  // A cursor column past the visible columns is no starting point.
  t.grid.search_hit.reset();
  t.grid.cursor = grid::CellPos{3, 9};
  EXPECT_EQ(t.step(), (Step{{0, 0}, 1}));
}

TEST(StepSearchMatch, CursorOutsideTheScopeTakesEveryScopedColumn) {
  Tab t(kRows);
  t.grid.search.scope = std::vector<std::uint64_t>{1, 2};
  t.search();
  t.grid.cursor = grid::CellPos{3, 0};  // column A is not searched
  EXPECT_EQ(t.step(), (Step{{3, 1}, 3}));
  t.grid.search_hit.reset();
  t.grid.cursor = grid::CellPos{3, 0};
  EXPECT_EQ(t.step(true), (Step{{3, 2}, 4}));
}

TEST(StepSearchMatch, RowsForwardAndBackward) {
  Tab t(kRows);
  t.grid.search.by_row = true;
  t.search();
  EXPECT_EQ(t.steps(4), numbered({{0, 0}, {2, 1}, {3, 0}, {0, 0}}, {1, 3, 4, 1}));
  t.grid.search_hit.reset();
  t.grid.cursor.reset();
  EXPECT_EQ(t.steps(4, true), numbered({{3, 0}, {2, 1}, {0, 0}, {3, 0}}, {4, 3, 1, 4}));
  // From the cursor's row itself.
  t.grid.search_hit.reset();
  t.grid.cursor = grid::CellPos{2, 2};
  EXPECT_EQ(t.step(), (Step{{2, 1}, 3}));
  t.grid.search_hit.reset();
  EXPECT_EQ(t.step(true), (Step{{2, 1}, 3}));
}

TEST(StepSearchMatch, RowsBackwardReturnsTheSameRowOnlyByWrapping) {
  Tab t({{""}, {"x"}, {""}});
  t.grid.search.by_row = true;
  t.search(2);  // incomplete: no wrap
  t.grid.search_hit = Hit{1, 0};
  EXPECT_FALSE(t.step(true));
  t.search();
  t.grid.search_hit = Hit{1, 0};
  EXPECT_EQ(t.step(true), (Step{{1, 0}, 1}));
}

TEST(StepSearchMatch, NumbersFollowTheDisplayOrder) {
  Tab t(kRows);
  t.display = {3, 2, 1, 0};  // data row 4 filtered out, the rest reversed
  t.search();
  EXPECT_EQ(t.steps(4), numbered({{0, 0}, {0, 1}, {0, 2}, {1, 1}}, {1, 2, 3, 4}));
}

TEST(StepSearchMatch, NothingWithoutAQueryThatCanMatch) {
  Tab t(kRows);
  EXPECT_FALSE(t.step());  // nothing searched yet
  t.search();
  t.grid.search.regex = true;
  t.grid.search.query = "x(";
  EXPECT_FALSE(t.step());
  t.grid.search.regex = false;
  t.grid.search.mode = grid::SearchMode::Goto;
  EXPECT_FALSE(t.step());
  t.grid.search.mode = grid::SearchMode::Find;
  t.grid.search.scope = std::vector<std::uint64_t>{};
  EXPECT_FALSE(t.step());
  EXPECT_FALSE(t.grid.search_hit);
  EXPECT_FALSE(t.grid.search_match_number);
}

TEST(StepSearchMatch, CurrentMatchThatNoLongerMatchesSkipsItsRow) {
  Tab t(kRows);
  t.search();
  t.grid.search_hit = Hit{3, 1};
  t.grid.search.case_sensitive = true;  // "X" in (3, B) no longer matches
  EXPECT_EQ(t.step(), (Step{{0, 0}, 1}));
}

TEST(StepSearchMatch, NumberingReadsNoEarlierRows) {
  // Every earlier row holds matches; the number comes from the jobs' counts.
  const std::size_t n = 20000;
  std::vector<std::vector<std::string>> rows(n, {"x", "a", "x"});
  Tab t(rows);
  t.search();
  t.grid.search_hit = Hit{n - 2, 2};
  t.stats = {};
  EXPECT_EQ(t.step(), (Step{{n - 1, 0}, 2 * (n - 1) + 1}));
  // The starting row, the landing row, and the landing row again for its
  // number: a few rows' cells, never the 2 * n cells before.
  EXPECT_LE(t.stats.cells_read, 3u * 3u);
  t.stats = {};
  EXPECT_EQ(t.step(true), (Step{{n - 2, 2}, 2 * (n - 1)}));
  EXPECT_LE(t.stats.cells_read, 3u * 3u);
}

}  // namespace
}  // namespace velmora::search

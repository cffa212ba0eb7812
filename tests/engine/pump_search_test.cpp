// The search in the job pump: chunks resumed in order, restarts under a new
// generation that drop older results, the states in which nothing runs, a
// lost or unstartable chunk, and stepping to a match inside a collapsed group.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compute/columns.hpp"
#include "compute/grouping.hpp"
#include "engine/pump.hpp"
#include "engine/tab_search.hpp"
#include "pump_harness.hpp"
#include "search/hits_of.hpp"

namespace velmora::engine {
namespace {

using compute::testing::buffer_of;
using compute::testing::i64_col;
using compute::testing::table_of;
using compute::testing::text_col;
using search::testing::hits_of;

// Every job is kept; a test may drop or refuse "search" jobs alone.
testing::CountingSpawner search_spawner() {
  testing::CountingSpawner s;
  s.mode_only = "search";
  return s;
}

struct SearchHarness {
  testing::ScriptedClock clock;
  testing::CountingSpawner spawner = search_spawner();

  // A loaded tab over `table` in file order, as the pump leaves it.
  TabDocument tab_of(buffer::TableBuffer table) {
    TabDocument tab;
    tab.gui_context.clock = &clock;
    tab.gui_context.spawner = &spawner;
    tab.load_status = load_status::Done{};
    tab.display_rows = std::make_shared<compute::RowList>(
        testing::iota_rows(static_cast<std::uint32_t>(table.row_count())));
    tab.buffer = std::move(table);
    pump_tab_jobs(tab);
    return tab;
  }

  // Pumps and runs the jobs asked for until none is left.
  void settle(TabDocument& tab) {
    for (int i = 0; i < 20; ++i) {
      pump_tab_jobs(tab);
      if (spawner.bodies.empty()) return;
      spawner.run_labelled("compute");
      spawner.run_labelled("search");
    }
    FAIL() << "jobs kept coming";
  }
};

void find(TabDocument& tab, std::string query, bool regex = false) {
  tab.grid.search.open = true;
  tab.grid.search.mode = grid::SearchMode::Find;
  tab.grid.search.query = std::move(query);
  tab.grid.search.regex = regex;
  tab.grid.search_changed = true;
}

// Column "w" of words and column "n" of numbers (n = row index).
buffer::TableBuffer words(const std::vector<std::string>& w) {
  std::vector<std::optional<std::string>> texts(w.begin(), w.end());
  std::vector<std::optional<std::int64_t>> numbers;
  for (std::size_t i = 0; i < w.size(); ++i)
    numbers.push_back(static_cast<std::int64_t>(i));
  return buffer_of(table_of({"w", "n"}, {text_col(texts), i64_col(numbers)}));
}

// Three integer columns over a million rows, each cell its row index.
const buffer::TableBuffer& million_rows() {
  static const buffer::TableBuffer table = [] {
    std::vector<std::optional<std::int64_t>> v(1000000);
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = static_cast<std::int64_t>(i);
    return buffer_of(table_of({"a", "b", "c"}, {i64_col(v, 65536), i64_col(v), i64_col(v)}));
  }();
  return table;
}

TEST(PumpSearch, AMillionRowsOfThreeColumnsAreSearchedInFourChunksInOrder) {
  SearchHarness h;
  TabDocument tab = h.tab_of(buffer::clone_table_buffer(million_rows()));
  find(tab, "333333");
  std::vector<std::uint64_t> scanned;
  for (int frame = 0; frame < 6; ++frame) {
    pump_tab_jobs(tab);
    scanned.push_back(tab.search.scanned());
    EXPECT_LE(h.spawner.pending("search"), 1u) << "one chunk at a time";
    h.spawner.run_labelled("search");
  }
  EXPECT_EQ(scanned, (std::vector<std::uint64_t>{0, 333333, 666666, 999999, 1000000, 1000000}));
  EXPECT_EQ(h.spawner.spawned_of("search"), 4);
  EXPECT_EQ(tab.search.generation, 1u);
  // Only row 333333, the first of the second chunk, matches, in all three columns.
  ASSERT_EQ(tab.search.hits.size(), 1000000u);
  EXPECT_EQ(tab.search.hits[333333], 3u);
  EXPECT_EQ(tab.search.hits[333332], 0u);
  EXPECT_EQ(tab.search.hits[666665], 0u);
  EXPECT_EQ(tab.search.cell_matches, 3u);
  EXPECT_EQ(tab.search.row_matches, 1u);
}

TEST(PumpSearch, TheChunksShareOneTableUntilItsChunksChangeAndNoneIsKeptAfterTheLast) {
  SearchHarness h;
  TabDocument tab = h.tab_of(buffer::clone_table_buffer(million_rows()));
  find(tab, "999999");
  pump_tab_jobs(tab);
  const std::shared_ptr<const buffer::TableBuffer> first = tab.search_table;
  ASSERT_TRUE(first);
  h.spawner.run_labelled("search");
  // A copy of the same chunks (as a duplicated tab's buffer) is the same table.
  tab.buffer = buffer::clone_table_buffer(million_rows());
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.search_table, first);
  h.spawner.run_labelled("search");
  // Other chunks of the same size and version, as a merge of small chunks
  // leaves them: the next chunk reads those, and the old ones are let go.
  std::vector<std::optional<std::int64_t>> v(1000000);
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<std::int64_t>(i);
  tab.buffer = buffer_of(table_of({"a", "b", "c"}, {i64_col(v), i64_col(v), i64_col(v)}));
  pump_tab_jobs(tab);
  ASSERT_TRUE(tab.search_table);
  EXPECT_NE(tab.search_table, first);
  EXPECT_TRUE(buffer::shares_all_chunks(*tab.search_table, tab.buffer));
  h.spawner.run_labelled("search");
  pump_tab_jobs(tab);
  h.spawner.run_labelled("search");
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.search.scanned(), 1000000u);
  EXPECT_EQ(tab.search.hits[999999], 3u);
  EXPECT_FALSE(tab.search_table) << "nothing is left to search";
}

TEST(PumpSearch, ALostChunkIsReportedAndTheSameChunkRunsAgain) {
  SearchHarness h;
  TabDocument tab = h.tab_of(buffer::clone_table_buffer(million_rows()));
  find(tab, "666666");
  pump_tab_jobs(tab);
  h.spawner.run_labelled("search");

  h.spawner.mode = testing::CountingSpawner::Mode::Drop;
  pump_tab_jobs(tab);  // the first chunk lands, the second is lost
  ASSERT_EQ(tab.search.scanned(), 333333u);
  h.spawner.mode = testing::CountingSpawner::Mode::Defer;
  ::testing::internal::CaptureStderr();
  pump_tab_jobs(tab);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), dead_worker_line("search"));
  EXPECT_EQ(tab.search.scanned(), 333333u) << "a lost chunk moves nothing";
  EXPECT_EQ(h.spawner.spawned_of("search"), 3);
  h.spawner.run_labelled("search");
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.search.scanned(), 666666u) << "the retried chunk continues the hits";
  EXPECT_EQ(tab.search.cell_matches, 0u);
  h.spawner.run_labelled("search");
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.search.hits[666666], 3u);
  EXPECT_EQ(tab.search.generation, 1u) << "no restart";
}

TEST(PumpSearch, AChunkThatCannotStartStaysPending) {
  SearchHarness h;
  TabDocument tab = h.tab_of(words({"ab", "b", "ab"}));
  find(tab, "a");
  h.spawner.mode = testing::CountingSpawner::Mode::Refuse;
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned_of("search"), 2) << "asked again every frame";
  EXPECT_TRUE(tab.search_slot.empty());
  EXPECT_EQ(tab.search.generation, 1u);

  h.spawner.mode = testing::CountingSpawner::Mode::Defer;
  h.settle(tab);
  EXPECT_EQ(hits_of(tab.search.hits), (std::vector<std::uint32_t>{1, 0, 1}));
  EXPECT_EQ(tab.search.generation, 1u);
}

TEST(PumpSearch, ANewQueryWhileAChunkRunsStartsOverAndTheOldResultIsDropped) {
  SearchHarness h;
  TabDocument tab = h.tab_of(words({"ab", "a", "abc", "b"}));
  find(tab, "a");
  pump_tab_jobs(tab);
  ASSERT_EQ(h.spawner.pending("search"), 1u);
  tab.grid.search_hit = grid::SearchHit{0, 0};
  tab.grid.search_match_number = 1;

  find(tab, "ab");  // one more character typed
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.search.generation, 2u);
  EXPECT_EQ(h.spawner.pending("search"), 2u) << "the new chunk starts without waiting";
  EXPECT_FALSE(tab.grid.search_hit);
  EXPECT_FALSE(tab.grid.search_match_number);

  h.spawner.run_labelled("search");  // the abandoned chunk first, then the new one
  pump_tab_jobs(tab);
  EXPECT_EQ(hits_of(tab.search.hits), (std::vector<std::uint32_t>{1, 0, 1, 0}));
  EXPECT_EQ(tab.search.cell_matches, 2u);
  EXPECT_EQ(tab.search.row_matches, 2u);
  EXPECT_EQ(h.spawner.spawned_of("search"), 2) << "the search is complete";
}

TEST(PumpSearch, NoJobRunsForAnEmptyQueryOrAnInvalidPattern) {
  struct Case {
    std::string what;
    std::string query;
    bool regex;
  };
  const std::vector<Case> cases = {
      {"empty query", "", false},
      {"invalid pattern", "(ab", true},
  };
  for (const Case& c : cases) {
    SearchHarness h;
    TabDocument tab = h.tab_of(words({"ab", "(ab"}));
    find(tab, "ab");
    h.settle(tab);
    ASSERT_EQ(tab.search.cell_matches, 2u) << c.what;

    find(tab, c.query, c.regex);
    for (int frame = 0; frame < 3; ++frame)
      pump_tab_jobs(tab);
    EXPECT_EQ(h.spawner.spawned_of("search"), 1) << c.what;
    EXPECT_TRUE(tab.search.hits.empty()) << c.what;
    EXPECT_EQ(tab.search.cell_matches, 0u) << c.what;
    EXPECT_EQ(tab.search.row_matches, 0u) << c.what;
    EXPECT_EQ(tab.search.generation, 2u) << c.what << ": one restart, not one per frame";
  }
}

TEST(PumpSearch, ClosingTheBarOrGoingToGoToClearsHitsTotalsAndTheCurrentMatch) {
  const std::vector<std::pair<std::string, std::function<void(grid::SearchSpec&)>>> cases = {
      {"closed", [](grid::SearchSpec& s) { s.open = false; }},
      {"go-to mode", [](grid::SearchSpec& s) { s.mode = grid::SearchMode::Goto; }},
  };
  for (const auto& [what, leave] : cases) {
    SearchHarness h;
    TabDocument tab = h.tab_of(words({"ab", "b", "ab"}));
    find(tab, "b");
    h.settle(tab);
    ASSERT_TRUE(step_search_match(tab, false)) << what;
    ASSERT_TRUE(tab.grid.search_match_number) << what;

    leave(tab.grid.search);
    pump_tab_jobs(tab);
    EXPECT_TRUE(tab.search.hits.empty()) << what;
    EXPECT_EQ(tab.search.cell_matches, 0u) << what;
    EXPECT_EQ(tab.search.row_matches, 0u) << what;
    EXPECT_TRUE(tab.search_slot.empty()) << what;
    EXPECT_FALSE(tab.grid.search_hit) << what;
    EXPECT_FALSE(tab.grid.search_match_number) << what;
    EXPECT_FALSE(tab.grid.search_jump) << what;
    EXPECT_FALSE(tab.search.wanted) << what;
    pump_tab_jobs(tab);
    EXPECT_EQ(h.spawner.spawned_of("search"), 1) << what << ": nothing starts";
  }
}

TEST(PumpSearch, ANewDisplayOrderRestartsTheSearchFromTheFirstRow) {
  SearchHarness h;
  TabDocument tab = h.tab_of(words({"x", "y", "x", "y", "y"}));
  find(tab, "x");
  h.settle(tab);
  ASSERT_EQ(hits_of(tab.search.hits), (std::vector<std::uint32_t>{1, 0, 1, 0, 0}));

  // Sort by n descending; the bar asks for a restart in the same frame.
  tab.view.sorts = {view::SortKey{1, view::SortDir::Desc, true}};
  tab.grid.view_changed = true;
  pump_tab_jobs(tab);
  ASSERT_EQ(h.spawner.pending("compute"), 1u);
  h.spawner.run_labelled("compute");
  find(tab, "y");
  pump_tab_jobs(tab);  // the applied frame
  ASSERT_EQ(testing::rows_of(tab), (std::vector<std::uint32_t>{4, 3, 2, 1, 0}));
  EXPECT_TRUE(tab.search.hits.empty());
  EXPECT_EQ(tab.search.generation, 2u);
  EXPECT_TRUE(tab.grid.search_changed) << "the bar's request waits for the next frame";

  pump_tab_jobs(tab);
  EXPECT_EQ(tab.search.generation, 3u);
  h.settle(tab);
  EXPECT_EQ(hits_of(tab.search.hits), (std::vector<std::uint32_t>{1, 1, 0, 1, 0}))
      << "searched in the new order from its first row";
}

TEST(PumpSearch, SteppingToAMatchOpensTheCollapsedGroupThatHidesIt) {
  SearchHarness h;
  TabDocument tab = h.tab_of(words({"p", "q", "p", "q"}));
  tab.view.group_by = {view::GroupKey{0, true}};
  tab.grid.view_changed = true;
  h.settle(tab);
  ASSERT_EQ(tab.group_headers->size(), 2u);
  // Display rows: group "p" = data rows 0, 2; group "q" = data rows 1, 3.
  const view::GroupPath q_group = compute::group_header_path(*tab.group_headers, 1);
  tab.view.collapsed.insert(q_group);

  find(tab, "3");  // only data row 3, in column n
  h.settle(tab);
  const std::optional<std::uint64_t> row = step_search_match(tab, false);
  ASSERT_EQ(row, 3u);
  EXPECT_EQ(tab.grid.search_hit, (grid::SearchHit{3, 1}));
  EXPECT_EQ(tab.grid.search_match_number, 1u);
  EXPECT_TRUE(tab.grid.search_jump);
  EXPECT_FALSE(tab.view.collapsed.contains(q_group));
  EXPECT_TRUE(tab.grid.layout_changed);

  // Nothing else matches: stepping again wraps onto the same match.
  tab.grid.search_jump = false;
  EXPECT_EQ(step_search_match(tab, true), 3u);
  EXPECT_EQ(tab.grid.search_match_number, 1u);
}

TEST(PumpSearch, SteppingWithoutAQueryChangesNothing) {
  SearchHarness h;
  TabDocument tab = h.tab_of(words({"a"}));
  EXPECT_FALSE(step_search_match(tab, false));
  EXPECT_FALSE(tab.grid.search_hit);
  EXPECT_FALSE(tab.grid.search_jump);
}

}  // namespace
}  // namespace velmora::engine

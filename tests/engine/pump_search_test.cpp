// The search in the job pump: chunks resumed in order, restarts under a new
// generation that drop older results, the states in which nothing runs, a
// lost or unstartable chunk, and stepping to a match inside a collapsed group.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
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
#include "search/query.hpp"

namespace velmora::engine {
namespace {

using compute::testing::buffer_of;
using compute::testing::f64_col;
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
      // A jump selects its match, whose figures the status bar asks for.
      spawner.run_labelled("agg_fast");
      spawner.run_labelled("agg_sort");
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

// A jump selects the match, its cell or in by-row mode its row, so the
// status bar's figures are asked again and are of what the jump landed on.
TEST(PumpSearch, AJumpSelectsTheMatchAndItsFiguresFollow) {
  SearchHarness h;
  TabDocument tab = h.tab_of(words({"a", "b", "c", "b"}));
  find(tab, "b");
  h.settle(tab);
  tab.grid.selection = grid::CellRect{0, 1, 0, 1};  // n of the first row
  tab.grid.cursor = grid::CellPos{0, 1};
  auto figures = [&] {
    pump_tab_jobs(tab);
    h.spawner.run_labelled("agg_fast");
    h.spawner.run_labelled("agg_sort");
    pump_tab_jobs(tab);
    return tab.agg_fast_results;
  };
  using agg::AggValue;
  EXPECT_EQ(figures(), (agg::AggValues{AggValue::of_number(0), AggValue::of_number(0),
                                       AggValue::of_count(1), AggValue::of_count(1)}));

  ASSERT_EQ(step_search_match(tab, false), 1u);
  EXPECT_EQ(tab.grid.selection, (grid::CellRect{1, 0, 1, 0}));
  EXPECT_EQ(tab.grid.cursor, (grid::CellPos{1, 0}));
  EXPECT_EQ(tab.grid.selection_kind, grid::SelectionKind::Cells);
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.agg_fast_results) << "the old cell's figures are gone at once";
  // The text cell "b": Count, Unique, Nulls.
  EXPECT_EQ(figures(),
            (agg::AggValues{AggValue::of_count(1), AggValue::of_count(1), AggValue::of_count(0)}));

  tab.grid.search.by_row = true;
  ASSERT_EQ(step_search_match(tab, false), 3u);
  EXPECT_EQ(tab.grid.selection, (grid::CellRect{3, 0, 3, 1}));
  EXPECT_EQ(tab.grid.selection_kind, grid::SelectionKind::Rows);
  EXPECT_EQ(tab.selection_snapshot, (grid::CellRect{1, 0, 1, 0}));
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.selection_snapshot, tab.grid.selection);
}

// Enter pressed before the first match is known (the query typed, the
// search still on its first chunk) goes to that match as soon as a chunk
// finds it; a step that finds nothing in a complete search stops waiting.
TEST(PumpSearch, AStepBeforeTheFirstMatchIsKnownGoesToItWhenFound) {
  SearchHarness h;
  TabDocument tab = h.tab_of(buffer::clone_table_buffer(million_rows()));
  find(tab, "999999");  // only the last row, in all three columns
  pump_tab_jobs(tab);
  ASSERT_EQ(h.spawner.pending("search"), 1u);
  EXPECT_FALSE(step_search_match(tab, false)) << "nothing found yet";
  EXPECT_FALSE(tab.grid.search_hit);
  for (int chunk = 0; chunk < 3; ++chunk) {
    h.spawner.run_labelled("search");
    pump_tab_jobs(tab);
    EXPECT_FALSE(tab.grid.search_hit) << "chunk " << chunk << " holds no match";
  }
  h.spawner.run_labelled("search");
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.grid.search_hit, (grid::SearchHit{999999, 0}));
  EXPECT_EQ(tab.grid.search_match_number, 1u);
  EXPECT_TRUE(tab.grid.search_jump);
  EXPECT_EQ(tab.grid.cursor, (grid::CellPos{999999, 0}));
  // It went once: the next Enter steps on.
  ASSERT_EQ(step_search_match(tab, false), 999999u);
  EXPECT_EQ(tab.grid.search_match_number, 2u);

  TabDocument none = h.tab_of(words({"a", "b"}));
  find(none, "zz");
  pump_tab_jobs(none);
  EXPECT_FALSE(step_search_match(none, false));
  h.settle(none);
  EXPECT_FALSE(none.search.waiting_step) << "the complete search has no match";
  EXPECT_FALSE(none.grid.search_hit);
}

TEST(PumpSearch, SteppingWithoutAQueryChangesNothing) {
  SearchHarness h;
  TabDocument tab = h.tab_of(words({"a"}));
  EXPECT_FALSE(step_search_match(tab, false));
  EXPECT_FALSE(tab.grid.search_hit);
  EXPECT_FALSE(tab.grid.search_jump);
}

// Every kind of shown order (sorted, filtered, both, grouped) gives the hits,
// totals and match numbers of a search that reads each shown row in display
// order: sorted orders are matched in data order and mapped back, filtered
// ones read the tab's own list.
TEST(PumpSearch, EveryViewFindsWhatADisplayOrderSearchFinds) {
  // 2500 rows, so the hits span several blocks; multi-chunk columns; ties in
  // the sort keys; every row of category "c" filtered out in some cases.
  const std::size_t n = 2500;
  const std::vector<std::string> words_of = {"Alpha", "beta", "alphabet", "", "GAMMA al", "delta"};
  std::vector<std::optional<std::string>> w, g;
  std::vector<std::optional<std::int64_t>> k;
  std::vector<std::optional<double>> f;
  for (std::size_t i = 0; i < n; ++i) {
    w.push_back(i % 11 == 0 ? std::nullopt : std::optional(words_of[(i * 7) % words_of.size()]));
    k.push_back(static_cast<std::int64_t>((i * 37) % 101));
    f.push_back(static_cast<double>((i * 13) % 997) * 0.25 - 30.0);
    g.push_back(std::string(1, static_cast<char>('a' + (i * 5) % 3)));
  }
  const buffer::TableBuffer table = buffer_of(
      table_of({"w", "k", "f", "g"}, {text_col(w, 700), i64_col(k, 900), f64_col(f), text_col(g)}));

  using view::FilterOp;
  using view::SortDir;
  struct Case {
    const char* what;
    std::vector<view::SortKey> sorts;
    std::vector<view::FilterRule> filters;
    std::vector<view::GroupKey> groups;
  };
  const view::FilterRule k_above{1, FilterOp::Gt, 50.0, true};
  const view::FilterRule not_c{3, FilterOp::NotEq, std::string("c"), true};
  const std::vector<Case> cases = {
      {"the table's order", {}, {}, {}},
      {"sorted by a float, descending", {{2, SortDir::Desc, true}}, {}, {}},
      {"sorted by text, then an integer",
       {{0, SortDir::Asc, true}, {1, SortDir::Desc, true}},
       {},
       {}},
      {"filtered", {}, {k_above}, {}},
      {"filtered and sorted", {{2, SortDir::Asc, true}}, {k_above}, {}},
      {"grouped", {}, {}, {{3, true}}},
      {"grouped, filtered and sorted", {{1, SortDir::Asc, true}}, {not_c}, {{3, true}}},
  };
  struct Query {
    std::string text;
    bool regex;
  };
  const Query queries[] = {{"AL", false}, {"5$", true}, {"-2", false}};

  for (const Case& c : cases) {
    SearchHarness h;
    TabDocument tab = h.tab_of(buffer::clone_table_buffer(table));
    tab.view.sorts = c.sorts;
    tab.view.filters = c.filters;
    tab.view.group_by = c.groups;
    tab.grid.view_changed = true;
    h.settle(tab);
    const std::vector<std::uint32_t> shown = testing::rows_of(tab);
    ASSERT_FALSE(shown.empty()) << c.what;
    for (const Query& q : queries) {
      SCOPED_TRACE(std::string(c.what) + ", query " + q.text);
      find(tab, q.text, q.regex);
      h.settle(tab);
      // The reference: every searched cell of every shown row, in display order.
      const auto query =
          search::current_search_query(tab.grid.search, tab.view, tab.buffer.column_count());
      ASSERT_TRUE(query);
      const std::regex pattern(q.text, std::regex::icase);
      std::string needle = q.text;
      std::transform(needle.begin(), needle.end(), needle.begin(),
                     [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
      std::vector<std::uint32_t> want;
      std::uint64_t cells = 0, rows = 0;
      for (std::uint32_t row : shown) {
        std::uint32_t count = 0;
        for (std::size_t col : query->columns) {
          std::string text = buffer::cell_exact_text(tab.buffer, row, col);
          std::transform(text.begin(), text.end(), text.begin(),
                         [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
          count +=
              (q.regex ? std::regex_search(text, pattern) : text.find(needle) != std::string::npos)
                  ? 1
                  : 0;
        }
        want.push_back(count);
        cells += count;
        rows += count != 0 ? 1 : 0;
      }
      ASSERT_GT(cells, 0u);
      EXPECT_EQ(hits_of(tab.search.hits), want);
      EXPECT_EQ(tab.search.cell_matches, cells);
      EXPECT_EQ(tab.search.row_matches, rows);
      // Numbering across the blocks: the first match is 1, the last the total.
      const auto first = std::find_if(want.begin(), want.end(), [](auto x) { return x != 0; });
      tab.grid.cursor.reset();  // the last query's jumps left it on a match
      EXPECT_EQ(step_search_match(tab, false), static_cast<std::uint64_t>(first - want.begin()));
      EXPECT_EQ(tab.grid.search_match_number, 1u);
      tab.grid.search_hit.reset();
      tab.grid.search_match_number.reset();
      tab.grid.cursor.reset();  // the jump put it on the first match
      const auto last = std::find_if(want.rbegin(), want.rend(), [](auto x) { return x != 0; });
      EXPECT_EQ(step_search_match(tab, true), static_cast<std::uint64_t>(want.rend() - last - 1));
      EXPECT_EQ(tab.grid.search_match_number, cells);
    }
  }
}

}  // namespace
}  // namespace velmora::engine

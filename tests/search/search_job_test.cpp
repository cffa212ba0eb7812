/*
 * Checks the path of a search: next_search_request cuts the display rows not yet searched into
 * runs, search_job counts the matching cells of the rows in a run, and apply_search_result adds
 * those counts to a SearchProgress. The progress is the state that ties the steps together: a
 * result has to be applied before the next request is made, since that request starts where the
 * applied rows end. Expected values come from plain loops or are worked out by hand. The last test
 * covers the lookups over finished counts.
 */
#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "search/fixtures.hpp"
#include "search/hits_of.hpp"
#include "search/progress.hpp"
#include "search/search_job.hpp"

namespace velmora::search {
namespace {

using testing::hits_of;
using testing::identity;
using testing::text_table;

// The cancel flag for jobs that are meant to run to their end; being const, it cannot be set by a
// test.
const std::atomic<bool> kRunning{false};

SearchQuery query_of(std::vector<std::size_t> cols, const std::string& text, bool regex = false) {
  return SearchQuery{std::move(cols), build_search_matcher(text, false, regex)};
}

// The chunk is 1000000 cells divided by the number of columns, rounded down: 1000000 / 3 = 333333.
// Zero columns count as one, which avoids a division by zero, and the result is at least one row,
// as a run of zero rows would make no progress.
TEST(SearchChunkRows, AboutAMillionCells) {
  EXPECT_EQ(search_chunk_rows(0), 1000000u);
  EXPECT_EQ(search_chunk_rows(1), 1000000u);
  EXPECT_EQ(search_chunk_rows(3), 333333u);
  EXPECT_EQ(search_chunk_rows(1000000), 1u);
  EXPECT_EQ(search_chunk_rows(2000000), 1u);
}

TEST(SearchJob, CountsEveryMatchingCell) {
  buffer::TableBuffer b = text_table({{"x", "ax", "b"}, {"", "", ""}, {"X", "b", "x"}});
  SearchRequest r;
  r.buffer = std::make_shared<const buffer::TableBuffer>(b);
  // Hits are stored by position in this list, not by data row. Data row 2 comes first with "X" and
  // "x", then the empty row 1, then row 0 with "x" and "ax", which gives {2, 0, 2}: four cells in
  // two rows.
  r.rows = {2, 1, 0};
  r.query = query_of({0, 1, 2}, "x");
  // The job hands generation and start back unchanged, so that apply_search_result can tell where
  // the counts belong.
  r.generation = 7;
  r.start = 40;
  auto out = search_job(r, kRunning);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->generation, 7u);
  EXPECT_EQ(out->start, 40u);
  EXPECT_EQ(out->hits, (std::vector<std::uint32_t>{2, 0, 2}));
  EXPECT_EQ(out->cell_matches, 4u);
  EXPECT_EQ(out->row_matches, 2u);
}

TEST(SearchJob, ParallelBlocksAgreeWithOneThread) {
  // Many blocks over a multi-chunk table, with a regular expression (one copy
  // per worker thread) and a case-folded literal.
  const std::size_t n = 200000;
  std::vector<std::vector<std::string>> rows(n);
  for (std::size_t i = 0; i < n; ++i) {
    rows[i] = {std::to_string(i), (i % 7 == 0) ? "Ärger" : "ok", (i % 13 == 0) ? "ÄRGER 7" : ""};
  }
  buffer::TableBuffer b = text_table(rows, 4099);
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i)
    order[i] = static_cast<std::uint32_t>((i * 7919) % n);  // a permutation
  // The second query also lists its columns in another order. It matches "ÄRGER 7" as well as the
  // row numbers that end in 7.
  for (const SearchQuery& q : {query_of({0, 1, 2}, "ärger"), query_of({2, 0, 1}, "7$", true)}) {
    SearchRequest r;
    r.buffer = std::make_shared<const buffer::TableBuffer>(b);
    r.rows = order;
    r.query = q;
    auto out = search_job(r, kRunning);
    ASSERT_TRUE(out);
    // The reference is counted here cell by cell on one thread, with the same reader and matcher
    // but without blocks.
    CellTexts cells(b, q.columns);
    CellTester t(q.matcher);
    std::uint64_t cells_total = 0;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t want = 0;
      for (std::size_t c = 0; c < q.columns.size(); ++c)
        want += t.matches(cells.text(c, order[i])) ? 1 : 0;
      ASSERT_EQ(out->hits[i], want) << i;
      cells_total += want;
    }
    EXPECT_EQ(out->cell_matches, cells_total);
    // Without this, a matcher that finds nothing would pass, as both sides would agree on zero.
    EXPECT_GT(cells_total, 0u);
  }
}

TEST(SearchJob, CancelledJobGivesNoResult) {
  buffer::TableBuffer b = text_table({{"x"}, {"y"}});
  SearchRequest r;
  r.buffer = std::make_shared<const buffer::TableBuffer>(b);
  r.rows = {0, 1};
  r.query = query_of({0}, "x");
  // The flag is set before the job starts. A cancelled job returns an empty optional rather than
  // partial counts, which could be taken for a finished run.
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(search_job(r, cancel));
}

// A result is taken if its generation equals that of the progress and its start equals the number
// of rows already scanned. Any other result must leave the progress as it was, which the totals at
// the end confirm.
TEST(SearchProgress, AppliesOnlyTheResultThatContinuesTheHits) {
  SearchProgress p;
  p.generation = 3;
  auto result = [](std::uint64_t gen, std::uint64_t start, std::vector<std::uint32_t> hits) {
    SearchResult r;
    r.generation = gen;
    r.start = start;
    for (std::uint32_t h : hits) {
      r.cell_matches += h;
      r.row_matches += h ? 1 : 0;
    }
    r.hits = std::move(hits);
    return r;
  };
  EXPECT_FALSE(apply_search_result(p, result(2, 0, {1})));  // older generation
  EXPECT_FALSE(apply_search_result(p, result(3, 1, {1})));  // leaves a gap
  EXPECT_TRUE(apply_search_result(p, result(3, 0, {1, 0, 2})));
  // Three rows are scanned by now, so a start of 0 would count the same rows twice.
  EXPECT_FALSE(apply_search_result(p, result(3, 0, {1, 0, 2})));  // a repeat
  EXPECT_TRUE(apply_search_result(p, result(3, 3, {0, 4})));
  EXPECT_EQ(hits_of(p.hits), (std::vector<std::uint32_t>{1, 0, 2, 0, 4}));
  EXPECT_EQ(p.scanned(), 5u);
  EXPECT_EQ(p.cell_matches, 7u);
  EXPECT_EQ(p.row_matches, 3u);
  // A reset drops the hits and totals but keeps the generation, so it does not by itself make
  // results of the same generation stale.
  reset_search(p);
  EXPECT_EQ(p.scanned(), 0u);
  EXPECT_EQ(p.cell_matches + p.row_matches, 0u);
  EXPECT_EQ(p.generation, 3u);
}

TEST(SearchProgress, ChunksOfAMillionCellsCoverTheDisplayRowsInOrder) {
  // Three searched columns over 1000000 display rows: 333333 rows per job.
  buffer::TableBuffer b = text_table({{"a", "b", "c"}});
  std::vector<std::uint32_t> display(1000000, 0);
  // The order is reversed so that a row number differs from its position. No job runs in this
  // test, so the rows need not exist in the one-row table.
  for (std::size_t i = 0; i < display.size(); ++i)
    display[i] = static_cast<std::uint32_t>(display.size() - 1 - i);
  SearchQuery q = query_of({0, 1, 2}, "x");
  SearchProgress p;
  std::vector<std::size_t> sizes;
  while (auto r = next_search_request(p, q, display)) {
    EXPECT_EQ(r->start, p.scanned());
    EXPECT_EQ(r->rows.front(), display[r->start]);
    sizes.push_back(r->rows.size());
    SearchResult res;
    res.generation = r->generation;
    res.start = r->start;
    // One count per requested row is needed even when all are zero, as the number of hits is what
    // moves scanned() on and ends the loop.
    res.hits.assign(r->rows.size(), 0);
    ASSERT_TRUE(apply_search_result(p, std::move(res)));
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{333333, 333333, 333333, 1}));
  // Rows appended while loading are picked up by a further job.
  display.push_back(5);
  ASSERT_TRUE(next_search_request(p, q, display));
  // Asking again gives the same run, because a request does not advance the progress; applying its
  // result does. Here 1000001 rows less 1000000 scanned leave one.
  EXPECT_EQ(next_search_request(p, q, display)->rows.size(), 1u);
  // A matcher that cannot match starts nothing.
  EXPECT_FALSE(next_search_request(SearchProgress{}, query_of({0}, "a(", true), display));
}

TEST(SearchProgress, ARunInTheTablesOwnOrderIsSearchedWithoutACopy) {
  std::vector<std::vector<std::string>> cells;
  for (int i = 0; i < 9; ++i)
    cells.push_back({i % 3 == 0 ? "x" : "y"});
  buffer::TableBuffer b = text_table(cells);
  SearchQuery q = query_of({0}, "x");
  struct Case {
    const char* what;
    std::vector<std::uint32_t> display;
    bool copied;  // given the order as a span
    bool shared;  // given it shared: the job reads the tab's list
  };
  std::vector<std::uint32_t> inner_swap = identity(9);
  // Past the first two rows the run still goes from 2 to 8 in seven steps, so a look at its ends
  // and length alone would take it for the table's order.
  std::swap(inner_swap[3], inner_swap[4]);  // the ends still look like the table's order
  // In the filtered case rows 6, 7 and 8 remain after the first two. They are consecutive, but
  // display position 2 holds row 6, so they are not in the table's own order and need a list.
  const std::vector<Case> cases = {
      {"the table's order", identity(9), false, false},
      {"reversed", {8, 7, 6, 5, 4, 3, 2, 1, 0}, true, false},
      {"two rows swapped inside", inner_swap, true, false},
      {"filtered", {0, 3, 6, 7, 8}, true, true},
  };
  for (const Case& c : cases) {
    for (const bool as_shared : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (as_shared ? ", shared" : ", span"));
      SearchProgress p;
      // A first run already searched: the request starts past it.
      SearchResult first;
      first.start = 0;
      first.hits.assign(2, 0);
      ASSERT_TRUE(apply_search_result(p, std::move(first)));
      const auto order = std::make_shared<const std::vector<std::uint32_t>>(c.display);
      auto r =
          as_shared ? next_search_request(p, q, order, 9) : next_search_request(p, q, c.display);
      ASSERT_TRUE(r);
      if (as_shared && r->scattered) continue;  // matched in data order, tested below
      EXPECT_EQ(r->rows.empty(), !c.copied || as_shared);
      EXPECT_EQ(r->order != nullptr, as_shared && c.shared);
      // Whichever form carries the run, its length must be the rows left after the first two: 7 of
      // 9, or 3 of 5 when filtered.
      EXPECT_EQ(r->rows.size() + r->in_data_order + r->in_order, c.display.size() - 2);
      // The request comes without a table, so the caller sets one before running the job.
      r->buffer = std::make_shared<const buffer::TableBuffer>(b);
      auto out = search_job(*r, kRunning);
      ASSERT_TRUE(out);
      std::vector<std::uint32_t> want;
      for (std::size_t i = 2; i < c.display.size(); ++i)
        want.push_back(c.display[i] % 3 == 0 ? 1 : 0);
      EXPECT_EQ(out->hits, want);
    }
  }
}

// A display order that is not ascending is matched in data order and its
// counts are written at the display positions: the same hits as a search in
// display order, with the totals growing while the hits wait for the end.
TEST(SearchProgress, ASortedOrderIsMatchedInDataOrderIntoDisplayOrder) {
  const std::size_t n = 1000;
  std::vector<std::vector<std::string>> cells;
  for (std::size_t i = 0; i < n; ++i)
    cells.push_back({i % 3 == 0 ? "x" : "y", i % 5 == 0 ? "x" : "z"});
  const auto table = std::make_shared<const buffer::TableBuffer>(text_table(cells, 97));
  // Many searched columns make runs of 1000000 / 4000 = 250 rows.
  std::vector<std::size_t> cols;
  // Each of the two columns is listed 2000 times, and each listing counts as a searched cell of
  // its own.
  for (int k = 0; k < 2000; ++k) {
    cols.push_back(0);
    cols.push_back(1);
  }
  const SearchQuery q = query_of(cols, "x");
  std::vector<std::uint32_t> reversed(n), shuffled(n), half_sorted = identity(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    reversed[i] = static_cast<std::uint32_t>(n - 1 - i);
    // 7919 shares no factor with 1000, so each row occurs once.
    shuffled[i] = static_cast<std::uint32_t>((i * 7919) % n);
  }
  // The first run of 250 rows is still in the table's order; the descent starts at position 400,
  // inside the second run.
  std::reverse(half_sorted.begin() + 400, half_sorted.end());
  std::vector<std::uint32_t> twice = reversed;
  // Row 499 now stands at positions 10 and 500 and row 989 is gone. One data row would need two
  // places for its count, so the length alone does not show that an order can be scattered.
  twice[10] = twice[500];  // a row shown twice cannot be scattered
  std::vector<std::uint32_t> filtered;
  for (std::uint32_t i = 0; i < n; i += 2)
    filtered.push_back(i);
  struct Case {
    const char* what;
    std::vector<std::uint32_t> display;
    bool scatters;
  };
  const Case cases[] = {{"reversed", reversed, true},
                        {"shuffled", shuffled, true},
                        {"the table's order, then sorted", half_sorted, true},
                        {"a row shown twice", twice, false},
                        {"filtered, ascending", filtered, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto order = std::make_shared<const std::vector<std::uint32_t>>(c.display);
    SearchProgress p;
    bool scattered = false;
    std::uint64_t last_cells = 0;
    while (auto r = next_search_request(p, q, order, n)) {
      r->buffer = table;
      auto out = search_job(*r, kRunning);
      ASSERT_TRUE(out);
      // Read before the result is moved into the progress on the next line.
      scattered |= out->scattered && out->pass;
      ASSERT_TRUE(apply_search_result(p, std::move(*out)));
      EXPECT_GE(p.cell_matches, last_cells);
      last_cells = p.cell_matches;
      if (p.scattered) {
        EXPECT_GT(p.cell_matches, 0u);  // counts show before the hits
      }
    }
    EXPECT_EQ(scattered, c.scatters);
    std::vector<std::uint32_t> want;
    std::uint64_t want_cells = 0, want_rows = 0;
    for (std::uint32_t d : c.display) {
      // Row 15 matches in both columns and counts 2 * 2000 = 4000, row 3 matches in one and counts
      // 2000.
      const std::uint32_t h = 2000 * ((d % 3 == 0 ? 1 : 0) + (d % 5 == 0 ? 1 : 0));
      want.push_back(h);
      want_cells += h;
      want_rows += h != 0 ? 1 : 0;
    }
    EXPECT_EQ(hits_of(p.hits), want);
    EXPECT_EQ(p.cell_matches, want_cells);
    EXPECT_EQ(p.row_matches, want_rows);
    EXPECT_EQ(cells_before(p, n / 2),
              std::accumulate(want.begin(), want.begin() + n / 2, std::uint64_t{0}));
  }
}

TEST(SearchProgress, BlockSumsAgreeWithTheRows) {
  SearchProgress p;
  // Sparse counts across several blocks, fed in uneven runs.
  std::vector<std::uint32_t> all(5 * kHitBlockRows + 17, 0);
  // The + 1 keeps a multiple of five from getting a count of zero: 3000 gives 1. The last index is
  // the final row of the partly filled last block.
  for (std::size_t i : {3ul, 1023ul, 1024ul, 3000ul, 5 * kHitBlockRows + 16})
    all[i] = static_cast<std::uint32_t>(i % 5 + 1);
  for (std::size_t at = 0; at < all.size();) {
    // 777 does not divide the rows evenly, so the final run is shorter.
    std::size_t len = std::min<std::size_t>(all.size() - at, 777);
    SearchResult r;
    r.start = at;
    r.hits.assign(all.begin() + at, all.begin() + at + len);
    // Taken before the move, as a moved vector hands its storage on and r.hits no longer points to
    // it.
    const std::uint32_t* const storage = r.hits.data();
    ASSERT_TRUE(apply_search_result(p, std::move(r)));
    // The job's hits are adopted, not copied on this thread.
    ASSERT_EQ(&p.hits[at], storage);
    at += len;
  }
  EXPECT_EQ(hits_of(p.hits), all);
  std::uint64_t before = 0, rows_before = 0;
  // Runs one past the last row, where the sums must cover everything. A row's own count is added
  // after the check, because the functions count the rows strictly before it.
  for (std::size_t row = 0; row <= all.size(); ++row) {
    ASSERT_EQ(cells_before(p, row), before) << row;
    ASSERT_EQ(hit_rows_before(p, row), rows_before) << row;
    if (row < all.size()) {
      before += all[row];
      rows_before += all[row] != 0 ? 1 : 0;
    }
  }
  auto brute_next = [&](std::uint64_t from) -> std::optional<std::uint64_t> {
    for (std::uint64_t r = from; r < all.size(); ++r)
      if (all[r]) return r;
    return std::nullopt;
  };
  auto brute_prev = [&](std::uint64_t from) -> std::optional<std::uint64_t> {
    // A start past the end is pulled back to the last row. The loop begins one above it and
    // decrements in the test, so that row 0 is still visited and the unsigned counter does not
    // wrap inside the body.
    for (std::uint64_t r = std::min<std::uint64_t>(from, all.size() - 1) + 1; r-- > 0;)
      if (all[r]) return r;
    return std::nullopt;
  };
  for (std::uint64_t from = 0; from < all.size() + 3; ++from) {
    ASSERT_EQ(next_hit_row(p, from), brute_next(from)) << from;
    ASSERT_EQ(prev_hit_row(p, from), brute_prev(from)) << from;
  }
}

}  // namespace
}  // namespace velmora::search

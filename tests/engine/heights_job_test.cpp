/*
 * Checks how many wrapped text lines heights_job gives each displayed row, and how the result
 * becomes a row height index. A request carries a table, an order of row numbers, wrap columns
 * with their characters per line, and a line limit; the result holds one count per entry of that
 * order. Most tests go through run, which calls the job directly with a cancel flag that stays
 * false. The later ones raise that flag, pass the job through spawn_job and a poll, or hand plain
 * counts to apply_heights_result.
 */
#include "engine/heights_job.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "compute/columns.hpp"
#include "core/job.hpp"
#include "engine/tab_document.hpp"

namespace velmora::engine {
namespace {

using compute::testing::buffer_of;
using compute::testing::f64_col;
using compute::testing::i64_col;
using compute::testing::table_of;
using compute::testing::text_col;

using Lines = std::vector<std::uint8_t>;

// Returns an optional so that it can stand beside std::nullopt in the cell lists given to
// text_col.
std::optional<std::string> chars(std::size_t n) {
  return std::string(n, 'x');
}

compute::SharedRows rows_of(std::vector<std::uint32_t> rows) {
  return std::make_shared<const compute::RowList>(std::move(rows));
}

compute::SharedRows identity(std::size_t n) {
  compute::RowList rows(n);
  std::iota(rows.begin(), rows.end(), 0u);
  return rows_of(std::move(rows));
}

// An empty result fails the test here, and the empty list returned in its place lets the caller's
// comparison go on without reading a missing value.
Lines run(HeightsRequest req) {
  std::atomic<bool> cancel{false};
  std::optional<HeightsResult> out = heights_job(std::move(req), cancel);
  EXPECT_TRUE(out);
  return out ? out->lines : Lines{};
}

TEST(HeightsJob, WrappedLineCounts) {
  // Column 0: text; 1: text with two-byte letters; 2: floats; 3: integers.
  std::string ten_e;
  // Ten letters take 20 bytes: at 5 per line the count must be 2, where counting bytes would give
  // 4.
  for (int i = 0; i < 10; ++i)
    ten_e += "\xc3\xa9";
  const auto table =
      buffer_of(table_of({"t", "u", "f", "i"},
                         {text_col({chars(25), chars(20), chars(10), "", std::nullopt, chars(70)}),
                          text_col({ten_e, std::nullopt, "", "", "", ""}),
                          f64_col({-12.5, 1.0, 0.25, std::nullopt, 2.0, 3.0}),
                          i64_col({1234567, 1, 22, 333, std::nullopt, 5})}));
  struct Case {
    const char* name;
    std::vector<grid::WrapColumn> columns;
    std::uint8_t max_lines;
    Lines want;
  };
  // Each expected count is the cell length divided by the characters per line, rounded up, at
  // least 1 and at most the limit. So 25 characters at 10 give 3, while empty and null cells give
  // 1. With two columns the larger count wins: in the third row 10 characters at 10 need 1 line
  // but "0.25" at 2 needs 2.
  const std::vector<Case> cases = {
      {"ceil of chars per line", {{0, 10}}, 255, {3, 2, 1, 1, 1, 7}},
      {"line limit caps", {{0, 10}}, 3, {3, 2, 1, 1, 1, 3}},
      {"limit 0 behaves as 1", {{0, 10}}, 0, {1, 1, 1, 1, 1, 1}},
      {"limit 1", {{0, 10}}, 1, {1, 1, 1, 1, 1, 1}},
      {"characters, not bytes", {{1, 5}}, 255, {2, 1, 1, 1, 1, 1}},
      {"chars per line 0 behaves as 1", {{0, 0}}, 255, {25, 20, 10, 1, 1, 70}},
      // "-12.5", "1", "0.25", null, "2", "3" at 2 per line.
      {"floats by their text", {{2, 2}}, 255, {3, 1, 2, 1, 1, 1}},
      {"integers by their digits", {{3, 3}}, 255, {3, 1, 1, 1, 1, 1}},
      {"largest of two columns", {{0, 10}, {2, 2}}, 255, {3, 2, 2, 1, 1, 7}},
      {"missing column counts nothing", {{9, 1}, {3, 3}}, 255, {3, 1, 1, 1, 1, 1}},
      {"only a missing column", {{9, 1}}, 255, {1, 1, 1, 1, 1, 1}},
      {"no columns", {}, 255, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run({table, identity(6), c.columns, c.max_lines}), c.want);
  }
}

TEST(HeightsJob, FollowsDisplayOrder) {
  const auto table = buffer_of(table_of({"t"}, {text_col({chars(5), chars(15), chars(25)})}));
  // Counts come out in display order: row 2 has 25 characters and gives 3, row 0 has 5 and gives
  // 1, row 1 has 15 and gives 2.
  EXPECT_EQ(run({table, rows_of({2, 0, 1}), {{0, 10}}, 255}), (Lines{3, 1, 2}));
  // A filtered order repeats nothing and leaves rows out; rows past the table count 1.
  EXPECT_EQ(run({table, rows_of({1, 7}), {{0, 10}}, 255}), (Lines{2, 1}));
  EXPECT_EQ(run({table, rows_of({}), {{0, 10}}, 255}), Lines{});
  // A null order is a finished job with no lines, the same as an empty one, not a failed job.
  EXPECT_EQ(run({table, nullptr, {{0, 10}}, 255}), Lines{});
}

TEST(HeightsJob, TableWithoutDataGivesOneLinePerRow) {
  buffer::TableBuffer empty;
  // The buffer has a column name but no data, so the three lines come from the length of the order
  // alone.
  empty.names = {"a"};
  EXPECT_EQ(run({empty, identity(3), {{0, 1}}, 255}), (Lines{1, 1, 1}));
}

// Many rows over several chunks and parallel blocks, in a shuffled order.
TEST(HeightsJob, LargeShuffledTableMatchesDirectCount) {
  constexpr std::size_t kRows = 70000;
  std::mt19937 rng(3);
  std::vector<std::optional<std::string>> a, b;
  for (std::size_t i = 0; i < kRows; ++i) {
    a.push_back(i % 11 == 0 ? std::nullopt : chars(rng() % 60));
    b.push_back(chars(rng() % 20));
  }
  const auto table = buffer_of(table_of({"a", "b"}, {text_col(a, 9000), text_col(b, 20000)}));
  compute::RowList order(kRows);
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin(), order.end(), rng);
  const Lines got = run({table, rows_of(order), {{0, 7}, {1, 3}}, 5});
  ASSERT_EQ(got.size(), kRows);
  // A direct count to compare with: 59 characters at 7 round up to 9 and are capped at 5, and a
  // null counts as length 0 and gives 1.
  auto lines = [](const std::optional<std::string>& s, std::size_t w) {
    const std::size_t n = s ? s->size() : 0;
    return std::max<std::size_t>(1, std::min<std::size_t>(5, (n + w - 1) / w));
  };
  for (std::size_t i = 0; i < kRows; ++i) {
    // Results are indexed by display position, so the source cells must be looked up through the
    // shuffled order.
    const std::uint32_t r = order[i];
    ASSERT_EQ(got[i], std::max(lines(a[r], 7), lines(b[r], 3))) << i;
  }
}

TEST(HeightsJob, CancelledJobGivesNothing) {
  const auto table = buffer_of(table_of({"t"}, {text_col({chars(30)})}));
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(heights_job({table, identity(1), {{0, 10}}, 255}, cancel));
}

TEST(HeightsJob, StartedThroughSpawnJobAndAppliedToIndex) {
  TabDocument tab;
  tab.buffer = buffer_of(table_of({"t"}, {text_col({chars(5), chars(25)})}));
  tab.display_rows = std::make_shared<compute::RowList>(compute::RowList{1, 0});
  // Both fields start out set, so the checks below prove that applying the result clears them.
  tab.row_heights.default_lines = 1;
  tab.row_heights.window = grid::RowHeightWindow{};
  JobSlot<HeightsResult> slot;
  InlineSpawner spawner;
  HeightsRequest req{buffer::clone_table_buffer(tab.buffer), tab.display_rows, {{0, 10}}, 3};
  ASSERT_TRUE(spawn_job(
      slot, "heights",
      [req = std::move(req)](const std::atomic<bool>& c) mutable {
        // The request is moved out of the closure, so this callable is good for one run.
        return heights_job(std::move(req), c);
      },
      spawner));
  JobPoll<HeightsResult> poll = velmora::poll_job_result(slot);
  ASSERT_EQ(poll.state, JobState::Ready);
  // Row 1 is shown first with 25 characters, 3 lines, then row 0 with 1 line, 4 in total. This is
  // read before the value is moved away below.
  EXPECT_EQ(poll.value->block_sums, (std::vector<std::uint64_t>{0, 4})) << "summed by the job";
  apply_heights_result(tab.row_heights, std::move(*poll.value));
  const grid::RowHeightIndex& idx = tab.row_heights;
  EXPECT_TRUE(idx.built);
  EXPECT_EQ(idx.row_count, 2u);
  EXPECT_EQ(idx.default_lines, 0);
  EXPECT_FALSE(idx.window);
  EXPECT_EQ(idx.lines, (Lines{3, 1}));
  EXPECT_EQ(idx.block_sums, (std::vector<std::uint64_t>{0, 4}));
  EXPECT_EQ(idx.tallest, 3) << "found by the job";
}

TEST(ApplyHeightsResult, BlockSumsSpanBlocks) {
  grid::RowHeightIndex idx;
  Lines lines(2050, 1);
  lines[0] = 3;
  lines[2049] = 2;
  apply_heights_result(idx, lines);
  EXPECT_EQ(idx.row_count, 2050u);
  // The sums are running totals at every 1024 rows, starting from 0: 1023 + 3 = 1026, then 1024
  // more is 2050, and the last two rows add 1 + 2.
  EXPECT_EQ(idx.block_sums, (std::vector<std::uint64_t>{0, 1026, 2050, 2053}));
  EXPECT_EQ(idx.tallest, 3);
  // Applying an empty list to the filled index must replace the old totals, and the tallest row
  // falls back to 1 rather than 0.
  apply_heights_result(idx, Lines{});
  EXPECT_EQ(idx.tallest, 1);
  EXPECT_TRUE(idx.built);
  EXPECT_EQ(idx.row_count, 0u);
  EXPECT_EQ(idx.block_sums, std::vector<std::uint64_t>{0});
}

}  // namespace
}  // namespace velmora::engine

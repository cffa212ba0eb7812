// The compute worker: filtered and sorted orders on both paths, reuse of a
// cached order and of a grouped prefix, cancel, and the thread body.

#include <algorithm>
#include <atomic>
#include <numeric>

#include <gtest/gtest.h>

#include "columns.hpp"
#include "compute/compute_worker.hpp"

namespace velmora::compute {
namespace {

using testing::buffer_of;
using testing::f64_col;
using testing::i64_col;
using testing::table_of;
using testing::text_col;

ComputeRequest request_for(buffer::TableBuffer table) {
  ComputeRequest req;
  // Read before the table is moved into the request on the next line.
  req.row_count = table.row_count();
  req.table = std::move(table);
  req.generation = 9;
  req.cancel = make_cancel_flag();
  return req;
}

// 10 rows, split in chunks of 3: v = 9 - i for rows 0..8 except row 4 (null), row 9 = 5.
buffer::TableBuffer ten_rows() {
  std::vector<std::optional<std::int64_t>> v;
  std::vector<std::optional<std::string>> k;
  for (int i = 0; i < 10; ++i) {
    // Rows 0 to 9 hold 9, 8, 7, 6, null, 4, 3, 2, 1, 5. No number occurs twice, so a sort on v has
    // one right answer per direction.
    v.push_back(i == 4 ? std::nullopt : std::optional<std::int64_t>(i == 9 ? 5 : 9 - i));
    k.push_back(i < 5 ? "A" : "B");
  }
  return buffer_of(table_of({"k", "v"}, {text_col(k, 3), i64_col(v, 3)}));
}

// The reference order: stable sort of the kept rows, nulls first.
std::vector<std::uint32_t> reference(const buffer::TableBuffer& t, double threshold, bool desc) {
  std::vector<std::uint32_t> kept;
  for (std::uint32_t r = 0; r < t.row_count(); ++r) {
    auto v = buffer::cell_number(t, r, 1);
    // A null cell is dropped here whatever the threshold, which is what lets the comparator below
    // dereference both values unchecked.
    if (v && *v >= threshold) kept.push_back(r);
  }
  std::stable_sort(kept.begin(), kept.end(), [&](std::uint32_t a, std::uint32_t b) {
    double x = *buffer::cell_number(t, a, 1), y = *buffer::cell_number(t, b, 1);
    return desc ? x > y : x < y;
  });
  return kept;
}

TEST(ComputeWorker, WithoutRulesTheOrderIsTheRowsAndACacheIsMade) {
  ComputeResult r = compute_display_order(request_for(ten_rows()));
  std::vector<std::uint32_t> all(10);
  std::iota(all.begin(), all.end(), 0u);
  EXPECT_EQ(*r.rows, all);
  EXPECT_TRUE(r.headers.empty());
  // Even a run without rules hands back a cache, holding the plain row order and empty rule lists.
  ASSERT_TRUE(r.order_cache);
  EXPECT_EQ(*r.order_cache->order, all);
  EXPECT_TRUE(r.order_cache->sorts.empty() && r.order_cache->filters.empty());
  EXPECT_EQ(r.order_cache->row_count, 10u);
  EXPECT_EQ(r.generation, 9u);
}

TEST(ComputeWorker, FiltersAloneKeepFileOrder) {
  ComputeRequest req = request_for(ten_rows());
  req.filters = {view::FilterRule{1, view::FilterOp::Gte, 5.0, true}};
  ComputeResult r = compute_display_order(std::move(req));
  // The kept values are 9, 8, 7, 6 and 5. Row 4 is null and fails the comparison.
  EXPECT_EQ(*r.rows, (std::vector<std::uint32_t>{0, 1, 2, 3, 9}));
}

// Kept share 80 % (full sort, then filter) and 30 % (gather, then sort): the
// same rows either way, for one and for two keys.
struct PathCase {
  double threshold;
  bool desc;
};

class ComputeWorkerPaths : public ::testing::TestWithParam<PathCase> {};

// Threshold 2 keeps eight of the ten rows and threshold 7 keeps rows 0, 1 and 2, which puts the
// cases on different paths. Ascending with threshold 7 must give 2, 1, 0.
TEST_P(ComputeWorkerPaths, BothPathsGiveTheStableSortedKeptRows) {
  const buffer::TableBuffer t = ten_rows();
  ComputeRequest req = request_for(t);
  req.filters = {view::FilterRule{1, view::FilterOp::Gte, GetParam().threshold, true}};
  req.sorts = {view::SortKey{1, GetParam().desc ? view::SortDir::Desc : view::SortDir::Asc, true}};
  ComputeResult r = compute_display_order(std::move(req));
  EXPECT_EQ(*r.rows, reference(t, GetParam().threshold, GetParam().desc));
  ASSERT_TRUE(r.order_cache);
  EXPECT_EQ(r.order_cache->sorts.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Shares, ComputeWorkerPaths,
                         ::testing::Values(PathCase{2.0, false}, PathCase{2.0, true},
                                           PathCase{7.0, false}, PathCase{7.0, true}));

TEST(ComputeWorker, TwoKeysOnTheGatherPathSortTextThenNumber) {
  ComputeRequest req = request_for(ten_rows());
  req.filters = {view::FilterRule{1, view::FilterOp::Lte, 5.0, true}};  // rows 5..9
  // The text key ties on all kept rows, so the second key alone decides: v = 1, 2, 3, 4, 5 gives
  // rows 8, 7, 6, 5, 9.
  req.sorts = {view::SortKey{0, view::SortDir::Desc, true},
               view::SortKey{1, view::SortDir::Asc, true}};
  ComputeResult r = compute_display_order(std::move(req));
  // All kept rows are B: rows 5 (4), 6 (3), 7 (2), 8 (1), 9 (5); the null row 4 fails.
  EXPECT_EQ(*r.rows, (std::vector<std::uint32_t>{8, 7, 6, 5, 9}));
}

TEST(ComputeWorker, AKeyOnAMissingColumnLeavesTheKeptRowsInFileOrder) {
  ComputeRequest req = request_for(ten_rows());
  req.filters = {view::FilterRule{1, view::FilterOp::Gte, 7.0, true}};
  // The first key is valid and would alone give 2, 1, 0. One missing column drops the whole sort,
  // not just its own key, so the rows stay 0, 1, 2.
  req.sorts = {view::SortKey{1, view::SortDir::Asc, true},
               view::SortKey{7, view::SortDir::Asc, true}};
  EXPECT_EQ(*compute_display_order(std::move(req)).rows, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(ComputeWorker, ACachedOrderIsUsedAsIsWithoutANewCache) {
  ComputeRequest req = request_for(ten_rows());
  req.sorts = {view::SortKey{1, view::SortDir::Asc, true}};  // ignored: the cache stands for it
  // No sort on v could give these three rows in this order, so finding them in the result proves
  // that the cache was taken over unchanged.
  req.cached_order = std::make_shared<const RowList>(RowList{9, 3, 1});
  ComputeResult r = compute_display_order(std::move(req));
  EXPECT_EQ(*r.rows, (RowList{9, 3, 1}));
  EXPECT_FALSE(r.order_cache);
}

// The prefix stands for a grouping by k that is already done. The run has to keep those outer
// headers and split only the rows inside each of them by s.
TEST(ComputeWorker, APrefixKeepsItsOuterGroupsAndRegroupsEachLeaf) {
  // k: A A A B B; s: x y x y y
  buffer::TableBuffer t = buffer_of(table_of(
      {"k", "s"}, {text_col({"A", "A", "A", "B", "B"}), text_col({"x", "y", "x", "y", "y"})}));
  ComputeRequest req = request_for(t);
  req.group_columns = {0, 1};
  GroupedPrefix prefix;
  // One of the two group columns is covered by the prefix, so grouping resumes at the second.
  prefix.levels = 1;
  prefix.rows = std::make_shared<const RowList>(RowList{0, 1, 2, 3, 4});
  // The ranges are positions in the prefix rows, not row numbers; here the two happen to be equal.
  prefix.headers = std::make_shared<const std::vector<GroupHeader>>(
      std::vector<GroupHeader>{{"A", 0, 3, kNoParent, 0}, {"B", 3, 5, kNoParent, 0}});
  req.prefix = prefix;
  ComputeResult r = compute_display_order(std::move(req));
  // Inside A the s values are x, y, x, so rows 0 and 2 come together ahead of row 1. Both rows of
  // B share y and keep their order.
  EXPECT_EQ(*r.rows, (RowList{0, 2, 1, 3, 4}));
  // Parents are indexes into this list. B was header 1 in the prefix and becomes header 3 once A's
  // two children are put in, so its child must name 3 as parent.
  const std::vector<GroupHeader> expected = {{"A", 0, 3, kNoParent, 0},
                                             {"x", 0, 2, 0, 1},
                                             {"y", 2, 3, 0, 1},
                                             {"B", 3, 5, kNoParent, 0},
                                             {"y", 3, 5, 3, 1}};
  EXPECT_EQ(r.headers, expected);
  EXPECT_FALSE(r.order_cache);

  // The same layout built from scratch.
  ComputeRequest fresh = request_for(t);
  fresh.group_columns = {0, 1};
  ComputeResult f = compute_display_order(std::move(fresh));
  // A prefix may only save work: grouping both columns from the start has to give equal rows and
  // headers.
  EXPECT_EQ(*f.rows, *r.rows);
  EXPECT_EQ(f.headers, r.headers);
}

TEST(ComputeWorker, ACancelledRunStillEchoesItsGenerationAndRules) {
  ComputeRequest req = request_for(ten_rows());
  req.filters = {view::FilterRule{1, view::FilterOp::Gte, 5.0, true}};
  req.sorts = {view::SortKey{1, view::SortDir::Desc, true}};
  req.group_columns = {0};
  req.layout_sorts = req.sorts;
  // The flag is set before the run starts, so the outcome doesn't depend on timing.
  req.cancel->store(true);
  ComputeResult r = compute_display_order(std::move(req));
  // Generation and layout sorts are filled in on a cancelled run too, so a receiver can still tell
  // which request the result belongs to. The rows are not checked here.
  EXPECT_EQ(r.generation, 9u);
  EXPECT_EQ(r.layout_sorts.size(), 1u);
  EXPECT_TRUE(r.headers.empty()) << "grouping skipped";
}

// A restored view can start a compute before the first chunk: every mix of
// rules (the gather path needs both a filter and a sort) orders nothing.
TEST(ComputeWorker, ATableWithoutDataGivesNoRowsWhateverTheRules) {
  struct Case {
    bool filter, sort, group;
  };
  for (const Case c : {Case{true, true, false}, Case{true, true, true}, Case{true, false, false},
                       Case{false, true, true}, Case{false, false, false}}) {
    // The default buffer has no columns, so the column indexes used by the rules below point at
    // nothing; that must give empty results rather than a failed read.
    ComputeRequest req = request_for(buffer::TableBuffer{});
    if (c.filter) req.filters = {view::FilterRule{1, view::FilterOp::Gte, 5.0, true}};
    if (c.sort) req.sorts = {view::SortKey{0, view::SortDir::Asc, true}};
    if (c.group) req.group_columns = {0};
    ComputeResult r = compute_display_order(std::move(req));
    EXPECT_TRUE(r.rows->empty()) << c.filter << c.sort << c.group;
    EXPECT_TRUE(r.headers.empty()) << c.filter << c.sort << c.group;
    EXPECT_EQ(r.generation, 9u);
  }
}

TEST(ComputeWorker, TheThreadBodySendsOnceAndRepaintsOnlyWhenSomeoneListens) {
  std::atomic<int> repaints{0};
  RepaintHandle repaint([&](std::chrono::nanoseconds) { ++repaints; });
  {
    // The sender is moved into the worker, so it is gone once the call returns. That is why the
    // second receive reports Closed instead of waiting for more.
    auto [tx, rx] = make_unbounded_channel<ComputeResult>();
    compute_worker_main(request_for(ten_rows()), std::move(tx), repaint);
    TryRecv<ComputeResult> got = rx.try_recv();
    ASSERT_EQ(got.status, RecvStatus::Value);
    EXPECT_EQ(got.value->rows->size(), 10u);
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Closed);
    EXPECT_EQ(repaints.load(), 1);
  }
  auto [tx, rx] = make_unbounded_channel<ComputeResult>();
  // Closing the receiver first makes the send find no listener, so the repaint count must stay at
  // the 1 left by the first run.
  rx.close();
  compute_worker_main(request_for(ten_rows()), std::move(tx), repaint);
  EXPECT_EQ(repaints.load(), 1);
}

}  // namespace
}  // namespace velmora::compute

// The aggregate job bodies: one message per job, nothing for an abandoned
// one, and the per-group column walk.

#include <gtest/gtest.h>

#include <atomic>

#include "agg/agg_jobs.hpp"
#include "agg_test_tables.hpp"

namespace velmora::agg {
namespace {

using testing::f64_col;
using testing::table_of;
using testing::text_col;

AggValue num(double v) {
  return AggValue::of_number(v);
}
AggValue cnt(std::uint64_t n) {
  return AggValue::of_count(n);
}

// The counter is shared with the handles, so a job may own its handle and outlive this struct
// while the test still reads the same number.
struct CountingRepaint {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  RepaintHandle handle() {
    // Captured by value, which gives the callback its own share of the counter instead of a
    // pointer to this object.
    auto c = calls;
    return RepaintHandle([c](std::chrono::nanoseconds) { ++*c; });
  }
};

// One column holding 1 2 3, read whole: rows 0 to 2 inclusive, so Sum is 6 and Median 2.
AggRequest request_over_v() {
  AggRequest req;
  req.table = std::make_shared<const buffer::TableBuffer>(table_of({f64_col({1, 2, 3})}));
  req.visible = {0};
  req.functions = {AggFn::Sum, AggFn::Median};
  req.display_rows = std::make_shared<const std::vector<std::uint32_t>>(testing::identity(3));
  req.rect = {0, 0, 2, 0};
  return req;
}

TEST(AggregateJob, SendsOneListAndAsksForAFrame) {
  CountingRepaint repaint;
  auto [tx, rx] = make_unbounded_channel<AggValues>();
  aggregate_job(request_over_v(), std::move(tx), repaint.handle());
  auto got = rx.try_recv();
  ASSERT_EQ(got.status, RecvStatus::Value);
  EXPECT_EQ(*got.value, (AggValues{num(6), num(2)}));
  // Closed rather than empty: the job took the sender by move, and it is gone once the job
  // returns. A second message would show up here instead.
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Closed);
  EXPECT_EQ(*repaint.calls, 1);
}

TEST(AggregateJob, AnAbandonedJobSendsNothingAndAsksForNoFrame) {
  CountingRepaint repaint;
  {
    auto [tx, rx] = make_unbounded_channel<AggValues>();
    AggRequest req = request_over_v();
    req.cancel = make_cancel_flag();
    // Set before the job starts, so the job finds itself cancelled from the outset.
    req.cancel->store(true);  // the slot was emptied
    aggregate_job(std::move(req), std::move(tx), repaint.handle());
    EXPECT_EQ(rx.try_recv().status, RecvStatus::Closed);
  }
  {
    auto [tx, rx] = make_unbounded_channel<AggValues>();
    // No receiver is left to inspect, so the repaint count below is the evidence for this half.
    rx.close();  // the tab dropped the receiving end
    aggregate_job(request_over_v(), std::move(tx), repaint.handle());
  }
  // Covers both blocks, which share one counter.
  EXPECT_EQ(*repaint.calls, 0);
}

TEST(GroupAggJob, WalksTheRequestedVisibleColumnsOfEachGroup) {
  // Data columns: 0 name (text), 1 price, 2 qty (hidden), 3 note (text, custom).
  GroupAggRequest req;
  req.table = std::make_shared<const buffer::TableBuffer>(
      table_of({text_col({"x", "y", "y", "é€"}), f64_col({5, 1, 3, 8}), f64_col({1, 1, 1, 1}),
                text_col({"a", {}, "bb", "a"})}));
  // Data column 2 is missing from this list, which is what hides it.
  req.visible = {1, 0, 3};
  // Results follow this order, not the visible one: after dropping column 2 they are 0, 1, 3.
  req.columns = {0, 2, 1, 3};
  // Indexed by data column, so the two unset entries belong to columns 0 and 2.
  req.col_agg_group = {std::nullopt, AggGroupChoice::preset(AggGroup::Statistics), std::nullopt,
                       AggGroupChoice::custom({AggFn::NullCount, AggFn::MaxLen})};
  // Sorted by price: display rows are data rows 1 2 0 3.
  req.display_rows =
      std::make_shared<const std::vector<std::uint32_t>>(std::vector<std::uint32_t>{1, 2, 0, 3});
  // Header, first display row and end row, the end excluded: group 7 reads data rows 1 2 0, group
  // 8 reads row 3, and group 9 starts and ends at 4.
  req.groups = {{7, 0, 3}, {8, 3, 4}, {9, 4, 4}};
  // Comes back unchanged in the result, so an answer can be matched to its request.
  req.generation = 5;
  auto [tx, rx] = make_unbounded_channel<GroupAggResult>();
  group_agg_job(req, std::move(tx), RepaintHandle());
  auto got = rx.try_recv();
  ASSERT_EQ(got.status, RecvStatus::Value);
  const GroupAggResult& r = *got.value;
  EXPECT_EQ(r.generation, 5u);
  ASSERT_EQ(r.groups.size(), 3u);

  const GroupAggregates& first = r.groups[0];
  EXPECT_EQ(first.header, 7u);
  ASSERT_EQ(first.columns.size(), 3u) << "the hidden column is left out";
  EXPECT_EQ(first.columns[0].column, 0u);
  EXPECT_EQ(first.columns[0].choice, AggGroupChoice::preset(AggGroup::Text)) << "default for text";
  EXPECT_EQ(first.columns[0].values,
            (AggValues{cnt(3), cnt(2), cnt(0), cnt(1), cnt(1)}));  // Count NUniq Nulls Min/MaxLen
  EXPECT_EQ(first.columns[1].column, 1u);
  EXPECT_EQ(first.columns[1].choice, AggGroupChoice::preset(AggGroup::Statistics));
  // Prices 1 3 5: average and median 3, deviation the root of 8 / 2, which is 2, then the minimum
  // and maximum.
  EXPECT_EQ(first.columns[1].values, (AggValues{num(3), num(3), num(2), num(1), num(5)}));
  // Notes null, "bb" and "a": one null and a longest text of 2.
  EXPECT_EQ(first.columns[2].values, (AggValues{cnt(1), cnt(2)}));

  // A group of one row: every percentile is that value, no deviation.
  const GroupAggregates& one = r.groups[1];
  // "é€" is two characters in five UTF-8 bytes, so both lengths are 2.
  EXPECT_EQ(one.columns[0].values, (AggValues{cnt(1), cnt(1), cnt(0), cnt(2), cnt(2)}));
  EXPECT_EQ(one.columns[1].values, (AggValues{num(8), num(8), AggValue::empty(), num(8), num(8)}));

  // An empty group reads no rows (not the row before it).
  const GroupAggregates& empty = r.groups[2];
  ASSERT_EQ(empty.columns.size(), 3u);
  EXPECT_EQ(empty.columns[1].values,
            (AggValues{AggValue::empty(), AggValue::empty(), AggValue::empty(), AggValue::empty(),
                       AggValue::empty()}));
  EXPECT_EQ(empty.columns[0].values,
            (AggValues{cnt(0), cnt(0), cnt(0), AggValue::empty(), AggValue::empty()}));
}

// Drives the column walk directly, without a job or a channel around it.
TEST(GroupAggJob, DefaultChoiceOfANumericColumnIsGeneral) {
  const buffer::TableBuffer t = table_of({f64_col({2, 4})});
  const std::vector<std::size_t> cols = {0};
  const std::vector<std::uint32_t> rows = testing::identity(2);
  ColumnWalk walk;
  walk.columns = cols;
  walk.visible = cols;
  walk.start = 0;
  // Excluded, so rows 0 and 1 are read.
  walk.end = 2;
  // A plain pointer: the table has to outlive the walk.
  walk.table = &t;
  walk.display_rows = rows;
  std::optional<ColumnAggregates> item = next_column_aggregates(walk);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->choice, AggGroupChoice::preset(AggGroup::General));
  // General's order: Sum, Avg, Count, NUniq.
  EXPECT_EQ(item->values, (AggValues{num(6), num(3), cnt(2), cnt(2)}));
  // The first call moved the walk past its single column, so the second finds none left.
  EXPECT_FALSE(next_column_aggregates(walk));
}

}  // namespace
}  // namespace velmora::agg

// The statistics and first fit of a very wide table come from a job: the
// frame that starts it builds neither, the result it moves in equals what
// the frame would have built itself, and a result that no longer describes
// the tab is dropped. Narrow tables keep building them at once.

#include "grid_model/width_job.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compute/width_sampling.hpp"
#include "frame/chunk.hpp"
#include "frame/table.hpp"

namespace velmora::grid {
namespace {

// `n` columns of 3 rows: integers, floats and text by turns.
buffer::TableBuffer table_of(std::size_t n) {
  // Names, ranges and columns must each end up with `n` entries, since index c refers to the same
  // column in all three.
  buffer::TableBuffer b;
  std::vector<frame::Column> columns;
  for (std::size_t c = 0; c < n; ++c) {
    b.names.own().push_back("col" + std::to_string(c));
    // Columns 0, 3, 6 are integers, 1, 4, 7 floats and 2, 5, 8 text, so a table of three or more
    // columns has every kind.
    const frame::DataType t = c % 3 == 0   ? frame::DataType::Int64
                              : c % 3 == 1 ? frame::DataType::Float64
                                           : frame::DataType::Utf8;
    frame::ChunkBuilder chunk(t);
    for (int r = 0; r < 3; ++r) {
      if (t == frame::DataType::Int64) chunk.push_i64(-1234567 * r + static_cast<int>(c));
      if (t == frame::DataType::Float64) chunk.push_f64(12.25 * r);
      // The length depends on column and row, so text columns differ in width: column 2 holds 5, 6
      // and 7 characters, column 20 holds 6, 7 and 8.
      if (t == frame::DataType::Utf8) chunk.push_text(std::string(3 + c % 17 + r, 'x'));
    }
    columns.push_back(frame::Column::from_chunk(chunk.finish()));
  }
  b.ranges = std::vector<buffer::ColumnRange>(n);
  b.frame = *frame::Table::make(b.names, std::move(columns));
  return b;
}

// Refuses every body and drops it unrun, so the caller has to notice the false and do the work
// itself.
class FailingSpawner final : public JobSpawner {
 public:
  bool spawn(std::function<void()>) override { return false; }
};

// `in` points at this object's own table and spawner, so a Fixture must stay where it was built; a
// copy would still point into the first one.
struct Fixture {
  buffer::TableBuffer table = table_of(40);
  GridLayoutCache cache;
  std::optional<FittedWidths> fitted;
  DeferredSpawner spawner;
  std::vector<WidthSample> head;
  WidthJobInputs in;

  Fixture() {
    in.table = &table;
    in.data_version = 3;
    in.fit = FitParams{900, 40, 7, 1, false, true, 1, 0};
    in.spawner = &spawner;
    // Far below the table's 40 columns, so the job path is the default; a test gets the narrow
    // path by raising this above 40.
    in.min_columns = 8;
    // The list leaves here as an untyped shared pointer, so a reader must cast it back to exactly
    // std::vector<int>.
    in.widget_columns = [](std::size_t n) { return std::make_shared<std::vector<int>>(n); };
  }
  // Stands for one frame. Cache and fit live on between calls, so a later step can pick up what an
  // earlier one started.
  StatisticsState step() { return ensure_width_statistics_in_background(cache, fitted, in); }
};

// What the frame builds at once: the statistics and the fit of the same inputs.
struct Synchronous {
  ColumnWidthStats statistics;
  FittedWidths fitted;
};
Synchronous synchronous(const buffer::TableBuffer& table, const FitParams& fit,
                        std::optional<SampledHead> head = std::nullopt) {
  // A fresh cache forces a full build, so the expected values cannot come from anything the job
  // left behind.
  GridLayoutCache cache;
  ensure_width_statistics(cache, table, head);
  return {*cache.statistics, fit_columns(*cache.statistics, fit)};
}

TEST(WidthJob, AWideTableIsMeasuredOffTheFrameAndGetsWhatTheFrameWouldHaveBuilt) {
  Fixture f;
  EXPECT_EQ(f.step(), StatisticsState::Pending);
  EXPECT_FALSE(f.cache.statistics) << "the frame samples nothing itself";
  EXPECT_FALSE(f.fitted) << "nor fits";
  ASSERT_EQ(f.spawner.bodies.size(), 1u);
  EXPECT_EQ(f.step(), StatisticsState::Pending) << "one job at a time";
  EXPECT_EQ(f.spawner.bodies.size(), 1u);

  // Running the body only produces the result; the cache stays unfilled until the next step moves
  // it in.
  f.spawner.run_all();
  EXPECT_EQ(f.step(), StatisticsState::Ready);
  const Synchronous want = synchronous(f.table, f.in.fit);
  ASSERT_TRUE(f.cache.statistics);
  EXPECT_EQ(*f.cache.statistics, want.statistics);
  ASSERT_TRUE(f.fitted);
  EXPECT_EQ(*f.fitted, want.fitted);
  EXPECT_FLOAT_EQ(f.cache.width_at_fit, 900.0f);
  EXPECT_NE(f.cache.fit_serial, 0u);
  EXPECT_FALSE(fit_measures_changed(f.cache, f.in.fit)) << "the fit counts as made now";
  // The layout and the widget's list are written into lists the job touched.
  EXPECT_GE(f.cache.columns.widths.capacity(), 40u);
  EXPECT_GE(f.cache.columns.key_widths.capacity(), 40u);
  // 40 columns have 41 edges, one more than the widths.
  EXPECT_GE(f.cache.width_job.spare_edges.capacity(), 41u);
  ASSERT_TRUE(f.cache.width_job.spare_columns) << "made by the caller's step on the job";
  EXPECT_EQ(std::static_pointer_cast<std::vector<int>>(f.cache.width_job.spare_columns)->size(),
            40u);

  EXPECT_EQ(f.step(), StatisticsState::Ready);
  EXPECT_TRUE(f.spawner.bodies.empty()) << "kept statistics start no job";
}

TEST(WidthJob, TheHeadSampleIsLentToTheJobAndHandedBack) {
  Fixture f;
  f.head = compute::sample_grid_head(f.table).samples;
  // Marked, so statistics taken from it differ from sampling the table.
  f.head[2].max_len = f.head[2].p95_len = 44;
  // Taken after the marking and before the step, because the step empties f.head. The table's own
  // text in column 2 is at most 7 long, so a 44 can only come from these samples.
  const std::vector<WidthSample> original = f.head;
  f.in.head = &f.head;
  f.in.head_rows = 3;
  ASSERT_EQ(f.step(), StatisticsState::Pending);
  EXPECT_TRUE(f.head.empty()) << "lent, not copied";
  f.spawner.run_all();
  ASSERT_EQ(f.step(), StatisticsState::Ready);
  EXPECT_EQ(f.head, original) << "handed back";
  EXPECT_EQ(*f.cache.statistics,
            synchronous(f.table, f.in.fit, SampledHead{original, 3}).statistics);
}

TEST(WidthJob, AResultThatNoLongerDescribesTheTabIsDropped) {
  struct Case {
    std::string what;
    // Runs after the job is queued and before its body, the window in which a result can go stale.
    std::function<void(Fixture&)> meanwhile;
    bool restarted;
  };
  const std::vector<Case> cases = {
      {"columns retyped", [](Fixture& f) { f.in.data_version += 1; }, true},
      {"statistics set elsewhere",
       [](Fixture& f) {
         f.cache.statistics = ColumnWidthStats{{}, {1.0f}, {}};
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    ASSERT_EQ(f.step(), StatisticsState::Pending);
    c.meanwhile(f);
    f.spawner.run_all();
    const StatisticsState s = f.step();
    // A new data version (3 to 4) leaves the tab without statistics, so the step drops the result
    // and queues another job. Statistics set elsewhere already satisfy it, so it is Ready with
    // nothing queued.
    EXPECT_EQ(s, c.restarted ? StatisticsState::Pending : StatisticsState::Ready);
    EXPECT_EQ(f.spawner.bodies.size(), c.restarted ? 1u : 0u);
    EXPECT_FALSE(f.fitted) << "the stale fit is not taken";
    if (!c.restarted) {
      // One value of 1.0 cannot be the job's result for 40 columns, so it shows the late result
      // did not overwrite it.
      EXPECT_EQ(f.cache.statistics->p75, std::vector<float>{1.0f});
    }
  }
}

TEST(WidthJob, NarrowTablesAndJobsThatCannotRunBuildTheStatisticsAtOnce) {
  // Declared before the cases because one of them captures it by reference.
  FailingSpawner failing;
  struct Case {
    std::string what;
    std::function<void(Fixture&)> setup;
    bool head_kept = true;  // a job that died took the head sample with it
  };
  // Each setup closes one way to a job: 41 is just above the 40 columns, the next two leave
  // nothing that accepts the body, and the last loses a job already started.
  const std::vector<Case> cases = {
      {"narrow", [](Fixture& f) { f.in.min_columns = 41; }},
      {"no spawner", [](Fixture& f) { f.in.spawner = nullptr; }},
      {"spawn fails", [&](Fixture& f) { f.in.spawner = &failing; }},
      {"job died",
       [](Fixture& f) {
         ASSERT_EQ(f.step(), StatisticsState::Pending);
         // Destroying the queued body also destroys the samples lent to it, so the next step must
         // build from the table alone.
         f.spawner.bodies.clear();  // the worker ended without a result
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.head = compute::sample_grid_head(f.table).samples;
    f.in.head = &f.head;
    f.in.head_rows = 3;
    c.setup(f);
    EXPECT_EQ(f.step(), StatisticsState::Ready);
    ASSERT_TRUE(f.cache.statistics);
    // The expected side samples the table without a head. The head here is unmarked, so both ways
    // must give equal statistics.
    EXPECT_EQ(*f.cache.statistics, synchronous(f.table, f.in.fit).statistics);
    EXPECT_FALSE(f.fitted) << "the frame's own fit step fits";
    EXPECT_TRUE(f.spawner.bodies.empty());
    if (c.head_kept) {
      EXPECT_EQ(f.head.size(), 40u) << "the head sample stays with the tab";
    }
  }
}

}  // namespace
}  // namespace velmora::grid

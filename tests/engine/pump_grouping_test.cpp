// Grouping while a file loads: the incremental tree, shown at most every
// 400 ms and once more at the end, and when it gives way to a compute.

#include <gtest/gtest.h>

#include "engine/pump.hpp"
#include "pump_harness.hpp"

namespace velmora::engine {
namespace {

using testing::kv_chunk;
using testing::PumpHarness;
using namespace std::chrono_literals;

// Copies the labels in header order, so comparing against it checks the order of the groups as
// well as their names.
std::vector<std::string> labels(const TabDocument& tab) {
  std::vector<std::string> out;
  for (const compute::GroupHeader& h : *tab.group_headers)
    out.push_back(h.label);
  return out;
}

// A loading tab grouped by "k" and filtered to v != 0.
TabDocument grouped_loading_tab(PumpHarness& h) {
  TabDocument tab = h.open_with_names();
  tab.view.group_by = {view::GroupKey{0, true}};
  // Column 1 is "v", so a row whose v is 0 joins no group and a key seen only on such rows gets no
  // header.
  tab.view.filters = {view::FilterRule{1, view::FilterOp::NotEq, 0.0, true}};
  return tab;
}

// Runs the unlabelled jobs (the tree's steps among them) and pumps, until
// the pumps start no more of them.
void run_steps(PumpHarness& h, TabDocument& tab) {
  // A step's result is only taken in by a pump, and that pump may start the next step, hence the
  // alternation. The bound of 8 keeps a job that restarts forever from hanging the test.
  for (int i = 0; i < 8 && h.spawner.pending("") > 0; ++i) {
    h.spawner.run_labelled("");
    pump_tab_jobs(tab);
  }
}

// A pump and the steps it starts.
void pump_and_step(PumpHarness& h, TabDocument& tab) {
  pump_tab_jobs(tab);
  run_steps(h, tab);
}

TEST(PumpGrouping, RowsJoinTheirGroupsChunkByChunkShownAtMostEvery400ms) {
  PumpHarness h;
  TabDocument tab = grouped_loading_tab(h);
  // Row 1 (b, 0) fails the filter: two of the three rows are placed, and "b" has no header yet.
  h.chunk(kv_chunk({"a", "b", "a"}, {1, 0, 3}));
  pump_tab_jobs(tab);
  EXPECT_TRUE(testing::rows_of(tab).empty()) << "the tree grows on a worker";
  EXPECT_EQ(tab.pending_layout->grouped_rows, 0u);
  run_steps(h, tab);
  EXPECT_EQ(labels(tab), (std::vector<std::string>{"a"}));
  EXPECT_EQ(testing::rows_of(tab), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(tab.applied_generation, tab.compute_generation);
  EXPECT_EQ(tab.pending_layout->grouped_rows, 2u);

  // The clock moves only by these calls. 100 ms here and 300 ms below add up to exactly 400 ms
  // since the first showing, so the limit itself already counts as due.
  h.clock.advance(100ms);
  h.chunk(kv_chunk({"b", "a"}, {4, 5}));
  pump_and_step(h, tab);
  EXPECT_EQ(testing::rows_of(tab), (std::vector<std::uint32_t>{0, 2})) << "not yet 400 ms";
  EXPECT_TRUE(tab.layout_dirty);
  EXPECT_EQ(tab.pending_layout->grouped_rows, 4u) << "placed, not shown";

  h.clock.advance(300ms);
  // No chunk arrives in this frame; the layout left dirty by the previous one is what gets shown.
  pump_and_step(h, tab);
  EXPECT_EQ(labels(tab), (std::vector<std::string>{"a", "b"})) << "first appearance order";
  EXPECT_EQ(testing::rows_of(tab), (std::vector<std::uint32_t>{0, 2, 4, 3}));
  // Group "a" holds rows 0, 2 and 4, so the rows of "b" begin at position 3 of the display order.
  EXPECT_EQ((*tab.group_headers)[1].start, 3u);
  // Each group takes one line for its header plus its rows: "a" 1 + 3 = 4, "b" 1 + 1 = 2, which
  // ends at 6.
  EXPECT_EQ(tab.grouped_layout.offsets, (std::vector<std::uint32_t>{0, 4, 6}));

  // Only 100 ms after the last showing, so "c" can appear only because the end overrides the
  // interval.
  h.clock.advance(100ms);
  h.chunk(kv_chunk({"c"}, {6}));
  h.end();
  pump_tab_jobs(tab);
  EXPECT_TRUE(is_done(tab.load_status));
  ASSERT_TRUE(tab.pending_layout.has_value()) << "the last step is still on its worker";
  EXPECT_TRUE(tab.pending_layout->finishing);
  run_steps(h, tab);
  EXPECT_EQ(labels(tab), (std::vector<std::string>{"a", "b", "c"})) << "forced at the end";
  EXPECT_FALSE(tab.pending_layout.has_value());
  EXPECT_FALSE(tab.recompute_pending) << "the final layout needs no compute";
  EXPECT_EQ(h.spawner.spawned_of("compute"), 0);
}

// The step in flight when the rules change is abandoned, and so is its tree.
TEST(PumpGrouping, RulesChangedWhileAStepRunsDropItsResult) {
  PumpHarness h;
  TabDocument tab = grouped_loading_tab(h);
  h.chunk(kv_chunk({"a", "b"}, {1, 2}));
  pump_tab_jobs(tab);
  ASSERT_FALSE(tab.pending_layout_slot.empty());
  // The step's body is still held unrun by the spawner, so the rules change strictly before its
  // result exists.
  tab.view.group_by.clear();
  h.chunk(kv_chunk({"c"}, {7}));
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.pending_layout.has_value());
  EXPECT_TRUE(tab.pending_layout_slot.empty());
  // Runs the abandoned body late, to prove that its result no longer reaches the tab.
  run_steps(h, tab);
  EXPECT_TRUE(tab.group_headers->empty()) << "the abandoned step shows nothing";
}

// Without a worker the step runs on the pump's thread, and the end still
// shows the whole file.
TEST(PumpGrouping, AStepNoWorkerTakesRunsInThePump) {
  PumpHarness h;
  // Every spawn now returns false and keeps no body, so run_steps would have nothing to run and
  // the single pump below must do all the work.
  h.spawner.mode = testing::CountingSpawner::Mode::Refuse;
  TabDocument tab = grouped_loading_tab(h);
  h.chunk(kv_chunk({"a", "b", "a"}, {1, 2, 3}));
  h.end();
  pump_tab_jobs(tab);
  EXPECT_EQ(labels(tab), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(testing::rows_of(tab), (std::vector<std::uint32_t>{0, 2, 1}));
  EXPECT_FALSE(tab.pending_layout.has_value());
}

TEST(PumpGrouping, ChangedRulesMidLoadDropTheTreeForACompute) {
  PumpHarness h;
  TabDocument tab = grouped_loading_tab(h);
  h.chunk(kv_chunk({"a", "b"}, {1, 2}));
  pump_and_step(h, tab);
  // A copy, so the comparison further down still holds the old headers if the tab replaces its
  // own.
  const auto shown = *tab.group_headers;
  ASSERT_EQ(shown.size(), 2u);
  // Too early for a showing: "c" is placed in the tree but not displayed, which leaves the layout
  // dirty when the rules change.
  h.clock.advance(100ms);
  h.chunk(kv_chunk({"c"}, {7}));
  pump_and_step(h, tab);
  ASSERT_TRUE(tab.layout_dirty);

  tab.view.sorts = {view::SortKey{1, view::SortDir::Desc, true}};
  tab.grid.view_changed = true;
  // The full interval passes, so only the changed rules can be what holds the dirty tree back.
  h.clock.advance(400ms);
  pump_and_step(h, tab);  // no chunk: the tree made for the old rules must not be shown as new
  // run_steps runs unlabelled jobs only, so the compute stays pending and the old headers and
  // applied keys remain in place.
  EXPECT_EQ(h.spawner.pending("compute"), 1u);
  EXPECT_EQ(*tab.group_headers, shown);
  EXPECT_EQ(tab.applied_group_keys, (std::vector<view::GroupKey>{{0, true}}));

  h.chunk(kv_chunk({"a"}, {3}));
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.pending_layout.has_value());
  EXPECT_TRUE(tab.recompute_pending);
}

TEST(PumpGrouping, ATextColumnMidLoadKeepsTheTreeButAComputeFollowsTheEnd) {
  PumpHarness h;
  TabDocument tab = grouped_loading_tab(h);
  h.chunk(kv_chunk({"a", "b"}, {1, 2}));
  pump_and_step(h, tab);
  h.send(load_msg::ColumnAsText{"v", 1});
  // Built by hand because kv_chunk makes "v" an integer column, while chunks behind ColumnAsText
  // carry it as text.
  h.chunk(
      *frame::Table::make({"k", "v"}, {testing::text_column({"a"}), testing::text_column({"5"})}));
  pump_and_step(h, tab);
  EXPECT_TRUE(tab.pending_layout.has_value()) << "the tree keeps growing";
  // Taken before the end, to show that finishing the load raises the generation by exactly one.
  const std::uint64_t generation = tab.compute_generation;

  h.end();
  pump_and_step(h, tab);
  EXPECT_EQ(testing::rows_of(tab), (std::vector<std::uint32_t>{0, 2, 1})) << "shown once more";
  EXPECT_FALSE(tab.pending_layout.has_value());
  EXPECT_EQ(tab.compute_generation, generation + 1);
  EXPECT_TRUE(tab.recompute_pending) << "a compute replaces the layout";
  EXPECT_EQ(h.spawner.spawned_of("compute"), 0) << "after the rechunk the load started";
  // The rechunk has its own label, so the pumps above left it waiting; the compute starts only in
  // the pump after it has run.
  h.spawner.run_labelled("rechunk");
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned_of("compute"), 1);
  ASSERT_TRUE(tab.busy_since.has_value());
  // The clock has not moved, so busy_since was set a whole kBusyBannerDelay into the past rather
  // than to the current time.
  EXPECT_EQ(h.clock.now() - *tab.busy_since, kBusyBannerDelay);
}

TEST(PumpGrouping, AMissingGroupColumnFallsBackToCompute) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  // The table has only columns 0 and 1, so key 5 names no column and no tree can be built.
  tab.view.group_by = {view::GroupKey{5, true}};
  h.chunk(kv_chunk({"a"}, {1}));
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.pending_layout.has_value());
  // Counts starts under every label, so this one job is all the frame started.
  EXPECT_EQ(h.spawner.spawned, 1);
}

}  // namespace
}  // namespace velmora::engine

// The selection and group aggregate jobs in the job pump, frame by frame:
// when they start, what abandons them, stale and dead results, and starts
// that fail.

#include <algorithm>

#include <gtest/gtest.h>

#include "agg/agg_compute.hpp"
#include "engine/pump.hpp"
#include "engine/tab_aggregates.hpp"
#include "pump_harness.hpp"

namespace velmora::engine {
namespace {

using agg::AggFn;
using agg::AggValue;
using testing::CountingSpawner;
using testing::PumpHarness;

AggValue num(double v) {
  return AggValue::of_number(v);
}
AggValue cnt(std::uint64_t n) {
  return AggValue::of_count(n);
}

// A loaded tab without a load worker: k = "a" "a" "b" "b", v = 1 2 3 4, shown
// in reverse order, so display position p holds data row 3 - p.
TabDocument loaded_tab(PumpHarness& h) {
  TabDocument tab;
  tab.gui_context = h.context();
  tab.load_status = load_status::Done{};
  tab.buffer.names = {"k", "v"};
  tab.buffer.ranges.own().resize(2);
  tab.buffer.frame = testing::kv_chunk({"a", "a", "b", "b"}, {1, 2, 3, 4});
  tab.display_rows = std::make_shared<compute::RowList>(compute::RowList{3, 2, 1, 0});
  tab.display_changed = false;
  return tab;
}

void select(TabDocument& tab, std::uint64_t r1, std::uint64_t c1, std::uint64_t r2,
            std::uint64_t c2) {
  tab.grid.selection = grid::CellRect{r1, c1, r2, c2};
}

TEST(PumpAggregates, ANewSelectionStartsBothJobsOverTheShownRows) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  select(tab, 0, 1, 1, 1);  // display rows 0..1 of v: data rows 3 and 2
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.agg_fast_slot.empty());
  EXPECT_FALSE(tab.agg_sort_slot.empty());
  EXPECT_FALSE(tab.agg_fast_wanted);
  EXPECT_TRUE(tab.agg_busy_since.has_value());
  EXPECT_EQ(tab.selection_snapshot, tab.grid.selection);

  h.spawner.run_all();
  pump_tab_jobs(tab);
  // General: Sum, Avg, Count, NUniq are all one-pass; the sorting job gets none.
  EXPECT_EQ(tab.agg_fast_results, (agg::AggValues{num(7), num(3.5), cnt(2), cnt(2)}));
  EXPECT_EQ(tab.agg_sort_results, agg::AggValues{});
  EXPECT_FALSE(tab.agg_busy_since.has_value());
  EXPECT_EQ(h.spawner.spawned, 2);

  pump_tab_jobs(tab);  // the same selection: nothing new
  EXPECT_EQ(h.spawner.spawned, 2);
}

TEST(PumpAggregates, MovingTheSelectionAbandonsTheRunningJobs) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  tab.grid.wrap_request = grid::WrapRequest{{{1, 8}}, 3};  // so the heights step measures rows
  select(tab, 0, 1, 0, 1);
  pump_tab_jobs(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  ASSERT_EQ(tab.agg_fast_results, (agg::AggValues{num(4), num(4), cnt(1), cnt(1)}));

  tab.grid.aggregates_changed = true;  // both jobs run again for the same cells...
  pump_tab_jobs(tab);
  ASSERT_EQ(h.spawner.bodies.size(), 2u);
  select(tab, 3, 1, 2, 1);  // ...and the selection moves while they run
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.agg_fast_results) << "figures of the old selection are cleared at once";
  EXPECT_FALSE(tab.agg_sort_results);
  EXPECT_EQ(h.spawner.bodies.size(), 4u) << "both restart in the same frame";

  // The abandoned jobs run to the end: they were told to stop and send nothing.
  auto old_fast = std::move(h.spawner.bodies[0]);
  auto old_sort = std::move(h.spawner.bodies[1]);
  h.spawner.bodies.erase(h.spawner.bodies.begin(), h.spawner.bodies.begin() + 2);
  old_fast();
  old_sort();
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.agg_fast_results);

  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.agg_fast_results, (agg::AggValues{num(3), num(1.5), cnt(2), cnt(2)}));
}

TEST(PumpAggregates, ClearingTheSelectionDropsTheFiguresAndStartsNothing) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  select(tab, 0, 0, 3, 1);
  pump_tab_jobs(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  ASSERT_TRUE(tab.agg_fast_results);

  tab.grid.selection.reset();
  tab.grid.aggregates_changed = true;
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.agg_fast_results);
  EXPECT_FALSE(tab.agg_sort_results);
  EXPECT_FALSE(tab.selection_snapshot);
  EXPECT_FALSE(tab.grid.aggregates_changed);
  EXPECT_EQ(h.spawner.spawned, 2);
  EXPECT_FALSE(tab.agg_busy_since);
}

TEST(PumpAggregates, TheChoiceIsSplitBetweenTheTwoJobs) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  tab.view.col_agg_group = {std::nullopt, agg::AggGroupChoice::custom({AggFn::Median})};
  select(tab, 0, 1, 3, 1);
  pump_tab_jobs(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.agg_fast_results, agg::AggValues{}) << "runs with no function";
  EXPECT_EQ(tab.agg_sort_results, agg::AggValues{num(2.5)});

  // Statistics over k and v: the choice of v alone applies (k has none).
  tab.view.col_agg_group[1] = agg::AggGroupChoice::preset(agg::AggGroup::Statistics);
  tab.grid.aggregates_changed = true;
  select(tab, 0, 0, 3, 1);
  pump_tab_jobs(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.agg_fast_results, (agg::AggValues{num(2.5), num(1), num(4)}));  // Avg Min Max
  ASSERT_TRUE(tab.agg_sort_results);
  ASSERT_EQ(tab.agg_sort_results->size(), 2u);  // Median Stddev
  EXPECT_EQ((*tab.agg_sort_results)[0], num(2.5));
}

TEST(PumpAggregates, AnAppliedComputeResultRefreshesTheFigures) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  tab.grid.wrap_request = grid::WrapRequest{{{1, 8}}, 3};  // so the heights step measures rows
  select(tab, 0, 1, 0, 1);
  pump_tab_jobs(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  ASSERT_EQ(tab.agg_fast_results, (agg::AggValues{num(4), num(4), cnt(1), cnt(1)}));

  tab.view.sorts = {view::SortKey{1, view::SortDir::Asc, true}};
  tab.grid.view_changed = true;
  pump_tab_jobs(tab);  // starts the compute
  h.spawner.run_all();
  tab.heights_wanted = false;
  const int heights_before = h.spawner.spawned_of("heights");
  pump_tab_jobs(tab);  // applies it: display row 0 is now data row 0
  EXPECT_EQ(*tab.display_rows, (compute::RowList{0, 1, 2, 3}));
  EXPECT_EQ(h.spawner.spawned_of("heights"), heights_before + 1) << "the new order is measured";
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.agg_fast_results, (agg::AggValues{num(1), num(1), cnt(1), cnt(1)}));
}

TEST(PumpAggregates, ADeadJobKeepsThePreviousFigures) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  select(tab, 0, 1, 0, 1);
  pump_tab_jobs(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  const auto before = tab.agg_fast_results;

  h.spawner.mode = CountingSpawner::Mode::Drop;
  tab.grid.aggregates_changed = true;
  ::testing::internal::CaptureStderr();
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            dead_worker_line("agg_fast") + dead_worker_line("agg_sort"));
  EXPECT_EQ(tab.agg_fast_results, before);
  EXPECT_TRUE(tab.agg_fast_slot.empty());
  EXPECT_FALSE(tab.agg_busy_since);
}

TEST(PumpAggregates, AJobThatCannotStartStaysWanted) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  h.spawner.mode = CountingSpawner::Mode::Refuse;
  select(tab, 0, 1, 0, 1);
  pump_tab_jobs(tab);  // out of threads: no crash, the request waits
  EXPECT_TRUE(tab.agg_fast_slot.empty());
  EXPECT_TRUE(tab.agg_fast_wanted);
  EXPECT_TRUE(tab.agg_sort_wanted);
  EXPECT_TRUE(tab.agg_busy_since);

  h.spawner.mode = CountingSpawner::Mode::Defer;
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.agg_fast_slot.empty());
  EXPECT_FALSE(tab.agg_fast_wanted);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.agg_fast_results);
}

// Group rows: "a" rows 0..2, "b" rows 2..4 of the display order.
void show_groups(TabDocument& tab) {
  tab.display_rows = std::make_shared<compute::RowList>(compute::RowList{0, 1, 2, 3});
  tab.visible_groups = {{0, 0, 2}, {1, 2, 4}};
}

// Spinners and the pending look of group figures are drawn only when a frame
// comes: each waiting spell asks for the frame in which its look is due,
// once, so a still pointer still sees it.
TEST(PumpAggregates, AWaitAsksForTheFrameOfItsWaitingLook) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  std::vector<Nanos> wishes;
  tab.gui_context.repaint = RepaintHandle([&](Nanos d) { wishes.push_back(d); });
  auto wait_wishes = [&] { return std::count(wishes.begin(), wishes.end(), kAggWaitShownDelay); };

  select(tab, 0, 1, 1, 1);
  pump_tab_jobs(tab);
  ASSERT_TRUE(tab.agg_busy_since);
  EXPECT_EQ(wait_wishes(), 1);
  pump_tab_jobs(tab);  // still waiting: no second wish
  EXPECT_EQ(wait_wishes(), 1);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  ASSERT_FALSE(tab.agg_busy_since);

  show_groups(tab);
  request_group_aggregates(tab);
  pump_tab_jobs(tab);
  ASSERT_TRUE(tab.group_agg_busy_since);
  EXPECT_EQ(wait_wishes(), 2);
}

TEST(PumpAggregates, GroupFiguresCountOnlyForTheirGeneration) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  show_groups(tab);
  select(tab, 0, 1, 0, 1);
  pump_tab_jobs(tab);
  h.spawner.run_all();  // the selection's own jobs
  pump_tab_jobs(tab);
  request_group_aggregates(tab);
  ASSERT_FALSE(tab.group_agg_slot.empty());
  ASSERT_TRUE(tab.group_agg_key);
  EXPECT_EQ(tab.group_agg_key->columns, (std::vector<std::size_t>{1}));
  request_group_aggregates(tab);  // in flight: nothing more
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.group_agg_busy_since);
  const int spawned = h.spawner.spawned;

  h.spawner.bodies.back()();
  h.spawner.bodies.pop_back();
  pump_tab_jobs(tab);
  ASSERT_TRUE(tab.group_agg_results);
  ASSERT_EQ(tab.group_agg_results->size(), 2u);
  EXPECT_EQ((*tab.group_agg_results)[1].header, 1u);
  EXPECT_EQ((*tab.group_agg_results)[1].columns.at(0).values,
            (agg::AggValues{num(7), num(3.5), cnt(2), cnt(2)}));
  EXPECT_FALSE(tab.group_agg_busy_since);
  request_group_aggregates(tab);  // same key: answered
  EXPECT_EQ(h.spawner.spawned, spawned);

  // A result made for an older layout is dropped and the grid asks again.
  tab.visible_groups = {{1, 2, 4}};
  request_group_aggregates(tab);
  tab.compute_generation += 1;
  h.spawner.bodies.back()();
  h.spawner.bodies.pop_back();
  const auto shown = tab.group_agg_results;
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.group_agg_results, shown);
  EXPECT_FALSE(tab.group_agg_key);
  request_group_aggregates(tab);
  EXPECT_EQ(tab.group_agg_key->generation, tab.compute_generation);
}

// A conversion of a selected column changes its group figures under the
// same layout: the group rows ask again, and a job still reading the old
// table is dropped with its figures.
TEST(PumpAggregates, GroupFiguresAreAskedAgainAfterAConversion) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  show_groups(tab);
  tab.buffer.frame = *frame::Table::make(
      {"k", "v"}, {testing::text_column({"a", "a", "b", "b"}),
                   testing::text_column({"1", "2", "3", "4"})});  // v read as text
  select(tab, 0, 1, 0, 1);
  request_group_aggregates(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  ASSERT_TRUE(tab.group_agg_results);
  const auto text_figures = (*tab.group_agg_results)[1].columns.at(0).values;

  auto convert = [&tab] {
    tab.buffer.frame = testing::kv_chunk({"a", "a", "b", "b"}, {1, 2, 3, 4});
    tab.data_version += 1;
  };
  convert();
  pump_tab_jobs(tab);
  h.spawner.run_all();  // the selection's own jobs
  pump_tab_jobs(tab);
  const int spawned = h.spawner.spawned_of("group_agg");
  request_group_aggregates(tab);
  EXPECT_EQ(h.spawner.spawned_of("group_agg"), spawned + 1) << "asked again for the new column";
  h.spawner.run_all();
  pump_tab_jobs(tab);
  ASSERT_TRUE(tab.group_agg_results);
  EXPECT_NE((*tab.group_agg_results)[1].columns.at(0).values, text_figures);
  EXPECT_EQ((*tab.group_agg_results)[1].columns.at(0).values,
            (agg::AggValues{num(7), num(3.5), cnt(2), cnt(2)}));

  // A job that ends after a conversion: its figures of the old table are dropped.
  const auto shown = tab.group_agg_results;
  tab.visible_groups = {{1, 2, 4}};
  request_group_aggregates(tab);
  ASSERT_EQ(h.spawner.pending("group_agg"), 1u);
  convert();
  h.spawner.run_labelled("group_agg");
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.group_agg_results, shown);
  EXPECT_FALSE(tab.group_agg_key) << "the grid asks again";

  // A conversion while a job runs: that job is abandoned and another starts.
  request_group_aggregates(tab);
  ASSERT_EQ(h.spawner.pending("group_agg"), 1u);
  convert();
  request_group_aggregates(tab);
  EXPECT_EQ(h.spawner.spawned_of("group_agg"), spawned + 4);
  ASSERT_TRUE(tab.group_agg_key);
  EXPECT_EQ(tab.group_agg_key->data_version, tab.data_version);
  h.spawner.run_labelled("group_agg");  // the abandoned one sends nothing
  pump_tab_jobs(tab);
  ASSERT_TRUE(tab.group_agg_results);
  EXPECT_EQ(tab.group_agg_results->size(), 1u);
}

// Another aggregate set picked for the selected column (the status bar's
// switch) asks for that set's figures at once, under the same layout and
// selection; a job or a result for the set switched away from is dropped.
TEST(PumpAggregates, GroupFiguresFollowTheAggregateChoice) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  show_groups(tab);
  tab.view.col_agg_group.resize(2);
  select(tab, 0, 1, 0, 1);
  pump_tab_jobs(tab);
  h.spawner.run_all();  // the selection's own jobs
  pump_tab_jobs(tab);
  auto shown = [&tab] { return (*tab.group_agg_results).at(1).columns.at(0); };
  auto answer = [&] {
    request_group_aggregates(tab);
    h.spawner.run_labelled("group_agg");
    pump_tab_jobs(tab);
  };
  auto pick = [&tab](agg::AggGroup g) {
    tab.view.col_agg_group[1] = agg::AggGroupChoice::preset(g);
    tab.grid.aggregates_changed = true;
  };
  const agg::AggValues number{num(7), num(3.5), cnt(2), cnt(2)};
  answer();
  ASSERT_TRUE(tab.group_agg_results);
  ASSERT_EQ(shown().values, number);

  pick(agg::AggGroup::Statistics);
  pump_tab_jobs(tab);
  const int spawned = h.spawner.spawned_of("group_agg");
  answer();
  EXPECT_EQ(h.spawner.spawned_of("group_agg"), spawned + 1) << "asked at once";
  EXPECT_EQ(shown().choice, agg::AggGroupChoice::preset(agg::AggGroup::Statistics));
  ASSERT_EQ(shown().values.size(), 5u);
  EXPECT_EQ(shown().values[0], num(3.5)) << "Average";
  EXPECT_EQ(shown().values[1], num(3.5)) << "Median";
  EXPECT_EQ(shown().values[3], num(3)) << "Min";
  EXPECT_EQ(shown().values[4], num(4)) << "Max";

  // Back to Number while the job for Finance runs: it is dropped for one of Number.
  pick(agg::AggGroup::Finance);
  request_group_aggregates(tab);
  ASSERT_EQ(h.spawner.pending("group_agg"), 1u);
  pick(agg::AggGroup::General);
  request_group_aggregates(tab);
  EXPECT_EQ(h.spawner.spawned_of("group_agg"), spawned + 3);
  h.spawner.run_labelled("group_agg");  // the dropped one sends nothing
  pump_tab_jobs(tab);
  EXPECT_EQ(shown().choice, agg::AggGroupChoice::preset(agg::AggGroup::General));
  EXPECT_EQ(shown().values, number) << "Count among them";

  // A result that comes after its set was switched away from is not shown.
  pick(agg::AggGroup::Statistics);
  request_group_aggregates(tab);
  h.spawner.run_labelled("group_agg");
  pick(agg::AggGroup::General);
  pump_tab_jobs(tab);
  EXPECT_EQ(shown().values, number);
  EXPECT_FALSE(tab.group_agg_key) << "the grid asks again";
}

TEST(PumpAggregates, GroupRequestsWithoutColumnsOrGroupsDropEverything) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  show_groups(tab);
  select(tab, 0, 1, 0, 1);
  request_group_aggregates(tab);
  ASSERT_FALSE(tab.group_agg_slot.empty());
  tab.grid.selection.reset();
  request_group_aggregates(tab);
  EXPECT_TRUE(tab.group_agg_slot.empty());
  EXPECT_FALSE(tab.group_agg_key);
  EXPECT_FALSE(tab.group_agg_results);
  h.spawner.run_all();  // the abandoned job sends nothing
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.group_agg_results);

  // A dead job clears the key, so the grid asks again.
  select(tab, 0, 1, 0, 1);
  h.spawner.mode = CountingSpawner::Mode::Drop;
  request_group_aggregates(tab);
  ::testing::internal::CaptureStderr();
  pump_tab_jobs(tab);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), dead_worker_line("group_agg"));
  EXPECT_FALSE(tab.group_agg_key);

  h.spawner.mode = CountingSpawner::Mode::Refuse;
  request_group_aggregates(tab);
  EXPECT_FALSE(tab.group_agg_key) << "an unstarted request is asked again";
  EXPECT_TRUE(tab.group_agg_slot.empty());
}

// Whatever changes what the selected positions show (a column moved under
// them, a type change and back) brings new figures without a new selection,
// and figures of other functions are never left under the slots' labels.
TEST(PumpAggregates, TheFiguresFollowTheColumnsUnderAnUnchangedSelection) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  auto table_with_b = [](frame::Column b) {
    return *frame::Table::make({"a", "b"}, {testing::int_column({1, 2, 3, 4}), std::move(b)});
  };
  tab.buffer.names = {"a", "b"};
  tab.buffer.frame = table_with_b(testing::int_column({10, 20, 30, 40}));
  tab.display_rows = std::make_shared<compute::RowList>(compute::RowList{0, 1, 2, 3});
  tab.view.col_order = {0, 1};
  select(tab, 0, 0, 3, 0);
  pump_tab_jobs(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  ASSERT_EQ(tab.agg_fast_results, (agg::AggValues{num(10), num(2.5), cnt(4), cnt(4)}));

  // A header drop puts b first: the same rectangle now covers b.
  tab.view.col_order = {1, 0};
  tab.grid.column_order_changed = true;
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.grid.column_order_changed) << "the pump reads and clears the flag";
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.agg_fast_results, (agg::AggValues{num(100), num(25), cnt(4), cnt(4)}));

  // b becomes text: the Text functions replace the number figures at once.
  tab.buffer.frame = table_with_b(testing::text_column({"10", "20", "30", "40"}));
  tab.data_version += 1;
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.agg_fast_results) << "Sum and Average figures under Count and Unique";
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.agg_fast_results, (agg::AggValues{cnt(4), cnt(4), cnt(0)}));

  // And back to numbers.
  tab.buffer.frame = table_with_b(testing::int_column({10, 20, 30, 40}));
  tab.data_version += 1;
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.agg_fast_results);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.agg_fast_results, (agg::AggValues{num(100), num(25), cnt(4), cnt(4)}));
}

// The jobs get the selected columns only, not a copy of every column of the
// table, and compute the same figures from them as from the whole table.
TEST(SelectionTable, HoldsOnlyTheSelectedColumnsAndGivesTheSameFigures) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  tab.buffer.names = {"a", "b", "c", "d"};
  tab.buffer.ranges.own().resize(4);
  tab.buffer.frame = *frame::Table::make(
      tab.buffer.names,
      {testing::int_column({1, 2, 3, 4}), testing::text_column({"x", "y", "y", {}}),
       testing::int_column({10, 20, 30, 40}), testing::int_column({-1, -2, {}, -4})});
  tab.view.col_order = {3, 0, 2, 1};
  tab.view.col_visible = {true, true, false, true};  // shown: d a b
  const std::vector<std::size_t> shown = {3, 0, 1};
  const std::vector<AggFn> fns = {AggFn::Sum, AggFn::Count, AggFn::NullCount, AggFn::NUniq};
  struct Case {
    grid::CellRect sel;
    std::vector<std::string> names;  // of the columns the table holds
  };
  const Case cases[] = {
      {{0, 1, 3, 1}, {"a"}},
      {{3, 2, 0, 0}, {"d", "a", "b"}},  // corners in either order
      {{1, 1, 2, 9}, {"a", "b"}},       // past the last visible column
      {{0, 7, 3, 9}, {"b"}},            // wholly past it: clamped to the last
  };
  for (const Case& c : cases) {
    const SelectionTable t = selection_table(tab, c.sel);
    ASSERT_TRUE(t.table);
    EXPECT_EQ(t.table->names, c.names);
    ASSERT_TRUE(t.table->frame);
    EXPECT_EQ(t.table->frame->width(), c.names.size());
    const agg::AggRect whole{c.sel.r1, c.sel.c1, c.sel.r2, c.sel.c2};
    EXPECT_EQ(agg::compute_aggregates(*t.table, *tab.display_rows, t.rect, t.visible, fns),
              agg::compute_aggregates(tab.buffer, *tab.display_rows, whole, shown, fns))
        << c.names.size();
  }
  tab.buffer.frame.reset();
  EXPECT_FALSE(selection_table(tab, {0, 0, 1, 1}).table->frame);
}

// The choice of functions is read once per change, not per frame: the basis
// keeps the selected columns, and each kind of change reads it again.
TEST(SelectionAggregates, TheBasisFollowsChoicesViewsAndColumns) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  tab.view.col_agg_group.resize(2);
  select(tab, 0, 1, 3, 1);
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.agg_basis.columns, std::vector<std::size_t>{1});
  const auto general = agg::AggGroupChoice::preset(agg::AggGroup::General);
  const auto stats = agg::AggGroupChoice::preset(agg::AggGroup::Statistics);
  EXPECT_EQ(tab.agg_basis.choice, general);
  EXPECT_EQ(selection_aggregates(tab, 1, 1), general);

  // The status bar picks a set: seen in the same frame and by the next pump.
  tab.view.col_agg_group[1] = stats;
  tab.grid.aggregates_changed = true;
  EXPECT_EQ(selection_aggregates(tab, 1, 1), stats);
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.agg_basis.choice, stats);
  EXPECT_EQ(selection_aggregates(tab, 1, 1), stats);

  // A view replaced as a whole (a restored session) brings its own choices.
  view::ViewSpec restored = tab.view;
  restored.col_agg_group[1].reset();
  tab.view = std::move(restored);
  EXPECT_EQ(selection_aggregates(tab, 1, 1), general);
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.agg_basis.choice, general);

  // Another column under the same positions, and another type.
  tab.view.col_order = {1, 0};
  EXPECT_EQ(selection_aggregates(tab, 1, 1), agg::AggGroupChoice::preset(agg::AggGroup::Text));
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.agg_basis.columns, std::vector<std::size_t>{0});
  EXPECT_EQ(tab.agg_basis.choice, agg::AggGroupChoice::preset(agg::AggGroup::Text));
}

TEST(SelectionAggregates, FollowsTheVisibleColumnOrder) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h);
  tab.view.col_order = {1, 0};
  EXPECT_EQ(selection_aggregates(tab, 0, 0), agg::AggGroupChoice::preset(agg::AggGroup::General));
  EXPECT_EQ(selection_aggregates(tab, 1, 1), agg::AggGroupChoice::preset(agg::AggGroup::Text));
  EXPECT_EQ(selection_aggregates(tab, 1, 2), agg::AggGroupChoice::preset(agg::AggGroup::General))
      << "past the last visible column";
}

}  // namespace
}  // namespace velmora::engine

// Compute scheduling in the job pump: generations, the loading throttle, the
// rechunk guard, dead and unstartable jobs, and what a request reuses.

#include <gtest/gtest.h>

#include "engine/pump.hpp"
#include "engine/pump_steps.hpp"
#include "pump_harness.hpp"
#include "view/rule_ops.hpp"

namespace velmora::engine {
namespace {

using testing::PumpHarness;
using testing::rows_chunk;
using namespace std::chrono_literals;

// A Done tab holding `n` rows whose values run downwards (v = n-1 .. 0).
TabDocument done_tab(PumpHarness& h, std::size_t n) {
  TabDocument tab = h.open_with_names();
  std::vector<std::string> keys;
  std::vector<std::int64_t> values;
  for (std::size_t i = 0; i < n; ++i) {
    keys.push_back(i % 2 ? "odd" : "even");
    values.push_back(static_cast<std::int64_t>(n - 1 - i));
  }
  h.chunk(testing::kv_chunk(keys, values));
  h.end();
  h.settle(tab);  // the jobs a finished load starts
  return tab;
}

void sort_by_v(TabDocument& tab, view::SortDir dir = view::SortDir::Asc) {
  tab.view.sorts = {view::SortKey{1, dir, true}};
  tab.grid.view_changed = true;
}

TEST(PumpCompute, AStaleResultIsDroppedAndTheNewRequestStartsInThatFrame) {
  PumpHarness h;
  TabDocument tab = done_tab(h, 4);
  sort_by_v(tab);
  pump_tab_jobs(tab);
  ASSERT_EQ(h.spawner.body_labels, std::vector<std::string>{"compute"});
  const CancelFlag first = tab.compute_cancel;
  EXPECT_EQ(tab.compute_generation, 1u);
  EXPECT_TRUE(tab.busy_since.has_value());

  sort_by_v(tab, view::SortDir::Desc);  // edited while the job runs
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.compute_generation, 2u);
  EXPECT_TRUE(first->load()) << "the superseded job is told to stop";
  EXPECT_EQ(h.spawner.spawned, 1) << "one compute at a time";

  h.spawner.run_all();  // the old job delivers generation 1
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(4)) << "stale result not applied";
  EXPECT_EQ(h.spawner.spawned, 2) << "the waiting request starts in the same frame";

  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(tab.applied_generation, 2u);
  EXPECT_EQ(tab.applied_sort_keys, tab.view.sorts);
  EXPECT_FALSE(tab.compute_cancel);
  EXPECT_FALSE(tab.busy_since.has_value());

  sort_by_v(tab);
  pump_tab_jobs(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), (std::vector<std::uint32_t>{3, 2, 1, 0}));
}

// Nothing else asks for a frame while a compute runs under a still pointer:
// the pump asks for the one in which the busy banner becomes due, once per
// busy spell.
TEST(PumpCompute, ABusySpellAsksForTheFrameOfItsBanner) {
  PumpHarness h;
  TabDocument tab = done_tab(h, 4);
  std::vector<Nanos> wishes;
  tab.gui_context.repaint = RepaintHandle([&](Nanos d) { wishes.push_back(d); });
  auto banner_wishes = [&] { return std::count(wishes.begin(), wishes.end(), kBusyBannerDelay); };

  sort_by_v(tab);
  pump_tab_jobs(tab);
  ASSERT_TRUE(tab.busy_since.has_value());
  EXPECT_EQ(banner_wishes(), 1);
  h.clock.advance(100ms);
  sort_by_v(tab, view::SortDir::Desc);  // still the same spell
  pump_tab_jobs(tab);
  EXPECT_EQ(banner_wishes(), 1);

  for (int i = 0; i < 3 && tab.busy_since; ++i) {
    h.spawner.run_all();
    pump_tab_jobs(tab);
  }
  ASSERT_FALSE(tab.busy_since.has_value());
  sort_by_v(tab);  // a new spell
  pump_tab_jobs(tab);
  EXPECT_EQ(banner_wishes(), 2);
}

TEST(PumpCompute, WhileLoadingWithASortComputesStartAtMostEvery400ms) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  tab.view.sorts = {view::SortKey{1, view::SortDir::Desc, true}};
  std::vector<int> starts_at;  // ms of each start
  for (int t = 0; t <= 1000; t += 100) {
    h.chunk(rows_chunk(2, t));
    const int before = h.spawner.spawned;
    pump_tab_jobs(tab);
    if (h.spawner.spawned > before) starts_at.push_back(t);
    h.spawner.run_all();  // fast jobs: the throttle, not the slot, holds them back
    h.clock.advance(100ms);
  }
  EXPECT_EQ(starts_at, (std::vector<int>{0, 400, 800}));
  EXPECT_TRUE(tab.recompute_pending);

  h.end();
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned_of("compute"), 3) << "held back while the rechunk runs";
  EXPECT_EQ(h.spawner.spawned_of("rechunk"), 1);
  h.spawner.run_labelled("rechunk");
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned_of("compute"), 4) << "no throttle once loading has ended";
  h.spawner.run_labelled("compute");
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.display_rows->size(), 22u);
  EXPECT_EQ(tab.display_rows->front(), 21u);
}

TEST(PumpCompute, NoComputeStartsWhileARechunkRuns) {
  PumpHarness h;
  TabDocument tab = done_tab(h, 3);
  auto [tx, rx] = make_unbounded_channel<buffer::TableBuffer>();
  tab.rechunk_slot.arm(std::move(rx), nullptr, "rechunk");
  sort_by_v(tab);
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned, 0);
  EXPECT_TRUE(tab.recompute_pending) << "kept for a later frame";
  tab.rechunk_slot.clear();
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned, 1);
}

TEST(PumpCompute, AJobThatDiesIsReportedOnceAndTheLayoutStays) {
  PumpHarness h;
  TabDocument tab = done_tab(h, 3);
  h.spawner.mode = testing::CountingSpawner::Mode::Drop;
  sort_by_v(tab);
  pump_tab_jobs(tab);
  ::testing::internal::CaptureStderr();
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "velmora: background worker 'compute' died without a result (panicked)\n");
  EXPECT_TRUE(tab.compute_slot.empty());
  EXPECT_FALSE(tab.recompute_pending) << "the failure does not request again";
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(3));
}

TEST(PumpCompute, AJobThatCannotStartStaysPending) {
  PumpHarness h;
  TabDocument tab = done_tab(h, 3);
  h.spawner.mode = testing::CountingSpawner::Mode::Refuse;
  sort_by_v(tab);
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned, 2) << "tried again on the next frame";
  EXPECT_TRUE(tab.recompute_pending);
  EXPECT_TRUE(tab.compute_slot.empty());
  EXPECT_FALSE(tab.compute_cancel);
  EXPECT_TRUE(tab.busy_since.has_value());
  h.spawner.mode = testing::CountingSpawner::Mode::Defer;
  pump_tab_jobs(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), (std::vector<std::uint32_t>{2, 1, 0}));
}

// Applies the view's rules through a compute job.
void compute_now(PumpHarness& h, TabDocument& tab) {
  tab.grid.view_changed = true;
  pump_tab_jobs(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
}

TEST(PumpCompute, ARequestReusesTheOrderAndTheShownLayoutWhenLevelsAreOnlyAppended) {
  PumpHarness h;
  TabDocument tab = done_tab(h, 6);
  tab.view.group_by = {view::GroupKey{0, true}};
  compute_now(h, tab);
  ASSERT_EQ(tab.group_headers->size(), 2u);

  tab.view.group_by.push_back(view::GroupKey{1, true});
  compute::ComputeRequest more = pump::build_compute_request(tab);
  ASSERT_TRUE(more.cached_order);
  ASSERT_TRUE(more.prefix);
  EXPECT_EQ(more.prefix->levels, 1u);
  EXPECT_EQ(more.prefix->rows.get(), tab.display_rows.get()) << "shared, not copied";

  tab.view.group_by[1].enabled = false;
  compute::ComputeRequest same = pump::build_compute_request(tab);
  EXPECT_TRUE(same.cached_order);
  EXPECT_FALSE(same.prefix);

  tab.view.filters = {view::FilterRule{1, view::FilterOp::Gt, 1.0, true}};
  EXPECT_FALSE(pump::build_compute_request(tab).cached_order) << "other filters";
  EXPECT_FALSE(tab.order_cache.order->empty()) << "kept while the old rules may come back";

  // Row counts and data versions only grow: an order for older ones is let go.
  tab.view.filters.clear();
  tab.data_version += 1;
  EXPECT_FALSE(pump::build_compute_request(tab).cached_order);
  EXPECT_TRUE(tab.order_cache.order->empty());
}

TEST(PumpCompute, GroupingARuleFreeTableStartsFromTheShownOrderOnlyWhenItIsTheFileOrder) {
  PumpHarness h;
  TabDocument tab = done_tab(h, 6);
  const std::vector<std::uint32_t> by_key = {0, 2, 4, 1, 3, 5};  // even, then odd
  tab.view.group_by = {view::GroupKey{0, true}};
  const compute::ComputeRequest first = pump::build_compute_request(tab);
  ASSERT_TRUE(first.cached_order);
  EXPECT_EQ(first.cached_order.get(), tab.display_rows.get()) << "shared, not built again";
  compute_now(h, tab);
  EXPECT_EQ(testing::rows_of(tab), by_key);

  // Shown sorted: a later grouping without the sort starts from the file order.
  tab.view.group_by.clear();
  sort_by_v(tab);
  compute_now(h, tab);
  tab.view.sorts.clear();
  tab.view.group_by = {view::GroupKey{0, true}};
  EXPECT_FALSE(pump::build_compute_request(tab).cached_order);
  compute_now(h, tab);
  EXPECT_EQ(testing::rows_of(tab), by_key);

  // While rows still arrive the shown order grows in place: never shared.
  TabDocument loading = h.open_with_names();
  h.chunk(rows_chunk(4, 0));
  pump_tab_jobs(loading);
  ASSERT_EQ(loading.display_rows->size(), 4u);
  loading.view.group_by = {view::GroupKey{0, true}};
  const compute::ComputeRequest mid = pump::build_compute_request(loading);
  EXPECT_NE(mid.cached_order.get(), loading.display_rows.get());
}

// A Done tab with one group per row: as many headers as rows.
TabDocument one_group_per_row(PumpHarness& h, std::size_t n) {
  TabDocument tab = h.open_with_names();
  std::vector<std::string> keys;
  std::vector<std::int64_t> values;
  for (std::size_t i = 0; i < n; ++i) {
    keys.push_back("k" + std::to_string(i));
    values.push_back(static_cast<std::int64_t>(i));
  }
  h.chunk(testing::kv_chunk(keys, values));
  h.end();
  h.settle(tab);
  tab.view.group_by = {view::GroupKey{0, true}};
  compute_now(h, tab);
  return tab;
}

void toggle(TabDocument& tab, const std::string& label) {
  view::toggle_collapsed_group(tab.view, {label}, tab.grid.layout_changed);
}

compute::GroupedLayout fresh_layout(const TabDocument& tab) {
  return compute::build_grouped_layout(*tab.group_headers, tab.view.collapsed);
}

TEST(PumpCompute, ACollapseOnALongHeaderListIsLaidOutByAJobAppliedOnlyWhileCurrent) {
  PumpHarness h;
  const std::size_t n = pump::kInlineLayoutHeaders;
  TabDocument tab = one_group_per_row(h, n);
  ASSERT_EQ(tab.group_headers->size(), n);
  EXPECT_EQ(tab.grouped_layout.row_count, 2 * n) << "laid out with the compute result";
  const int unlabelled = h.spawner.spawned_of("");

  // The frame only starts the job; the old layout is drawn until it lands.
  const compute::GroupedLayout open = tab.grouped_layout;
  toggle(tab, "k0");
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned_of(""), unlabelled + 1);
  EXPECT_EQ(tab.grouped_layout, open);
  // Toggled again before it answers: only the second answer is applied.
  toggle(tab, "k1");
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned_of(""), unlabelled + 2);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.grouped_layout, fresh_layout(tab));
  EXPECT_EQ(tab.grouped_layout.row_count, 2 * n - 2);
  EXPECT_EQ(tab.grouped_layout.collapsed_data_rows, 2u);

  // A layout job still running when new headers land is stale: the result's
  // own layout (made for the set its request saw) is shown, then the current
  // set is laid out on the new headers.
  sort_by_v(tab, view::SortDir::Desc);
  pump_tab_jobs(tab);  // compute started for {k0, k1}
  toggle(tab, "k2");
  pump_tab_jobs(tab);  // layout job on the old headers for {k0, k1, k2}
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ((*tab.group_headers)[0].label, "k" + std::to_string(n - 1)) << "new headers";
  EXPECT_EQ(tab.grouped_layout,
            compute::build_grouped_layout(*tab.group_headers, view::CollapsedSet{{"k0"}, {"k1"}}));
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.grouped_layout, fresh_layout(tab));
  EXPECT_EQ(tab.grouped_layout.collapsed_data_rows, 3u);
}

TEST(PumpCompute, CollapsingAGroupRebuildsOnlyTheLayout) {
  PumpHarness h;
  TabDocument tab = done_tab(h, 6);
  tab.view.group_by = {view::GroupKey{0, true}};
  compute_now(h, tab);
  EXPECT_EQ(tab.grouped_layout.offsets, (std::vector<std::uint32_t>{0, 4, 8}));
  EXPECT_EQ(tab.grouped_layout.row_count, 8u);

  bool layout_changed = false;
  view::toggle_collapsed_group(tab.view, {"even"}, layout_changed);
  tab.grid.layout_changed = layout_changed;
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned, 1) << "no new compute";
  EXPECT_EQ(tab.grouped_layout.offsets, (std::vector<std::uint32_t>{0, 1, 5}));
  EXPECT_FALSE(tab.grid.layout_changed);
}

}  // namespace
}  // namespace velmora::engine

// The width sample a hidden tab's job takes of its first rows: when it is
// started, what it hands in, and that the grid's statistics from it equal
// those the first draw would sample itself.

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "app_model/hidden_head_samples.hpp"
#include "compute/columns.hpp"
#include "grid_model/auto_widths.hpp"

namespace velmora::app {
namespace {

using compute::testing::f64_col;
using testing::make_table;
using testing::text_col;

// Two tabs, the first shown; the second (hidden) holds a small table whose
// load-time head sample is stale (taken before its data version moved on).
struct Fixture {
  DeferredSpawner jobs;
  AppState app = testing::app_with_tabs(2);

  Fixture() {
    for (engine::TabDocument& t : app.tabs) {
      t.gui_context.spawner = &jobs;
      t.buffer = make_table({"name", "price"}, {text_col({"ann", "bartholomew", std::nullopt}),
                                                f64_col({-1234.5, 0.25, 7})});
      t.data_version = 1;
      t.head_width_sample = engine::WidthSampleRecord{{}, 3, 0};
    }
    show_single(app.split, 0);
  }
  engine::TabDocument& hidden() { return app.tabs[1]; }
};

TEST(HiddenHeadSamples, AHiddenTabGetsTheSampleItsFirstDrawWouldTake) {
  Fixture f;
  run_hidden_head_samples(f.app);
  ASSERT_EQ(f.jobs.bodies.size(), 1u) << "the shown tab samples in its own draw";
  f.jobs.run_all();
  run_hidden_head_samples(f.app);
  EXPECT_TRUE(f.jobs.bodies.empty()) << "served: no second job";
  EXPECT_TRUE(f.app.hidden_head_samples.empty());

  const engine::TabDocument& tab = f.hidden();
  ASSERT_TRUE(tab.head_width_sample);
  EXPECT_EQ(tab.head_width_sample->data_version, tab.data_version);
  const grid::SampledHead head{tab.head_width_sample->samples, tab.head_width_sample->row_count};
  EXPECT_TRUE(grid::head_sample_fits(tab.buffer, head));
  grid::GridLayoutCache from_job;
  grid::GridLayoutCache drawn;
  grid::ensure_width_statistics(from_job, tab.buffer, head);
  grid::ensure_width_statistics(drawn, tab.buffer);
  EXPECT_EQ(from_job.statistics, drawn.statistics);
  EXPECT_EQ(f.app.tabs[0].head_width_sample->data_version, 0u) << "the shown tab is left alone";
}

TEST(HiddenHeadSamples, NoJobWhereTheDrawWouldNotSampleOrTheRowsMayStillGrow) {
  struct Case {
    const char* name;
    void (*set)(Fixture&);
  };
  const Case cases[] = {
      {"statistics kept", [](Fixture& f) { f.hidden().layout_cache.statistics.emplace(); }},
      {"the head sample fits",
       [](Fixture& f) {
         engine::TabDocument& t = f.hidden();
         t.head_width_sample = engine::WidthSampleRecord{
             compute::sample_column_widths(t.buffer, compute::kAllRows), 3, t.data_version};
       }},
      {"loading, fewer rows than the sample takes",
       [](Fixture& f) { f.hidden().load_status = engine::load_status::Loading{}; }},
      {"no rows", [](Fixture& f) { f.hidden().buffer = make_table({"a"}, {text_col({})}); }},
      {"shown in the other pane",
       [](Fixture& f) {
         f.app.split = SplitView{true, 0, {0, 1}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.set(f);
    run_hidden_head_samples(f.app);
    EXPECT_TRUE(f.jobs.bodies.empty());
  }
}

TEST(HiddenHeadSamples, AStaleResultIsDroppedAndAShownOrClosedTabsJobAbandoned) {
  Fixture f;
  run_hidden_head_samples(f.app);
  f.hidden().data_version = 2;  // a column changed while the job ran
  f.jobs.run_all();
  run_hidden_head_samples(f.app);
  EXPECT_EQ(f.hidden().head_width_sample->data_version, 0u);
  ASSERT_EQ(f.jobs.bodies.size(), 1u) << "sampled again for the new data";

  f.app.tabs[0].layout_cache.statistics.emplace();  // drawn while it was shown
  show_single(f.app.split, 1);                      // the draw samples now
  run_hidden_head_samples(f.app);
  EXPECT_TRUE(f.app.hidden_head_samples.empty());

  show_single(f.app.split, 0);
  run_hidden_head_samples(f.app);
  ASSERT_EQ(f.app.hidden_head_samples.size(), 1u);
  f.app.tabs.pop_back();  // closed
  run_hidden_head_samples(f.app);
  EXPECT_TRUE(f.app.hidden_head_samples.empty());
}

}  // namespace
}  // namespace velmora::app

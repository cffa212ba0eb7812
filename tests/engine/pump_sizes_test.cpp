// Row heights and column widths in the job pump, frame by frame: when the
// "heights", "width_scan" and width-fit jobs start, what their results do to
// the tab, and how lost, refused, stale and abandoned jobs are handled.

#include <gtest/gtest.h>

#include "engine/pump.hpp"
#include "engine/pump_steps.hpp"
#include "pump_harness.hpp"
#include "view/column_settings.hpp"

namespace velmora::engine {
namespace {

using testing::CountingSpawner;
using testing::PumpHarness;
using namespace std::chrono_literals;

// A loaded tab without a load worker holding `table`, shown in data order;
// no request flag is set, so only what a test asks for starts.
TabDocument loaded_tab(PumpHarness& h, frame::Table table) {
  TabDocument tab;
  tab.gui_context = h.context();
  tab.load_status = load_status::Done{};
  tab.buffer.names = table.names();
  tab.buffer.ranges.own().resize(table.width());
  // Names, width and height are all read before the table is moved into the buffer on the next
  // line, so this order has to stay.
  const auto rows = static_cast<std::uint32_t>(table.height());
  tab.buffer.frame = std::move(table);
  view::reset_column_settings(tab.view, tab.buffer.names.size());
  tab.display_rows = std::make_shared<compute::RowList>(testing::iota_rows(rows));
  tab.display_changed = false;
  return tab;
}

// At two characters per line a text of 6 characters takes 3 lines, just the default limit, so the
// limit cuts none of the heights checked at that width unless a case lowers it.
grid::WrapRequest wrap(std::uint64_t column, std::uint16_t per_line, std::uint8_t max_lines = 3) {
  return grid::WrapRequest{{grid::WrapColumn{column, per_line}}, max_lines};
}

// Runs every job and pumps until nothing is left to run; counts the frames
// after which a "heights" job was in flight (each job is seen once).
int settle(PumpHarness& h, TabDocument& tab) {
  int heights_jobs = 0;
  // The bound of 20 frames keeps a pump that starts jobs again and again from hanging the test.
  for (int i = 0; i < 20; ++i) {
    pump_tab_jobs(tab);
    // Counted between the pump that starts a job and run_all, which finishes it. The next pump
    // takes in the result, so a job is not counted twice.
    if (!tab.heights_slot.empty()) ++heights_jobs;
    // Leaving only after a pump that started nothing means the results of the last run_all are
    // already applied. It also ends the loop at once when the spawner refuses jobs.
    if (h.spawner.bodies.empty()) break;
    h.spawner.run_all();
  }
  return heights_jobs;
}

std::vector<std::uint8_t> lines_of(const TabDocument& tab) {
  return tab.row_heights.lines;
}

// --- heights -------------------------------------------------------------

TEST(PumpHeights, MeasuredAfterLoadingAgainForANewOrderAndDroppedWithTheWrap) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  tab.grid.wrap_request = wrap(0, 2);
  // At two characters per line the lengths 1, 4 and 6 need 1, 2 and 3 lines. The numbers run the
  // other way, so sorting by them later reverses the heights.
  h.chunk(testing::kv_chunk({"a", "aaaa", "aaaaaa"}, {3, 2, 1}));
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.heights_slot.empty()) << "nothing is measured while loading";

  h.end();
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.heights_slot.empty()) << "the end of loading measures at once";
  EXPECT_EQ(tab.heights_key, wrap(0, 2));
  h.spawner.run_all();
  // The job has already run, so the first pump inside settle only takes in its result. Any job
  // counted here would be a second, needless measurement.
  EXPECT_EQ(settle(h, tab), 0) << "with nothing changed no further job runs";
  EXPECT_EQ(lines_of(tab), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(tab.row_heights.built);
  EXPECT_EQ(tab.row_heights.row_count, 3u);
  // The sums start with 0 before the first block; the three rows share one block, and 1 + 2 + 3
  // gives the 6 after it.
  EXPECT_EQ(tab.row_heights.block_sums, (std::vector<std::uint64_t>{0, 6}));

  tab.view.sorts = {view::SortKey{1, view::SortDir::Asc, true}};
  tab.grid.view_changed = true;
  // The count must be exactly 1: measuring for the old order as well, before the new one is
  // applied, would make it 2.
  EXPECT_EQ(settle(h, tab), 1) << "an applied order measures once more";
  EXPECT_EQ(lines_of(tab), (std::vector<std::uint8_t>{3, 2, 1}));

  // Wrapping is switched off while a measurement runs: the job is abandoned.
  tab.grid.wrap_request = wrap(0, 1);
  pump_tab_jobs(tab);
  ASSERT_FALSE(tab.heights_slot.empty());
  tab.grid.wrap_request.reset();
  // Set by hand to show that a missing wrap request clears the wish too, not only the key and the
  // running job.
  tab.heights_wanted = true;
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.heights_slot.empty());
  EXPECT_FALSE(tab.heights_key);
  EXPECT_FALSE(tab.heights_wanted);
  // The abandoned body still runs here. At one character per line and at most three lines it would
  // give 3, 3, 1, so the unchanged 3, 2, 1 below proves that its result was not taken.
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(lines_of(tab), (std::vector<std::uint8_t>{3, 2, 1})) << "its result is never read";
}

// Each change of what is measured, or of the index, starts a job; the same
// request on an exact index of the shown rows does not.
TEST(PumpHeights, WhatStartsANewMeasurement) {
  // The change is a plain function pointer, so the lambdas cannot capture anything and work only
  // on the tab they are given.
  struct Case {
    const char* what;
    void (*change)(TabDocument&);
    bool starts;
  };
  // Each case starts from a finished measurement of column 0 at two characters per line, limit
  // three, over three rows, and changes one thing. "More display rows" gives four shown rows
  // against an index built for three.
  const Case cases[] = {
      {"nothing", [](TabDocument&) {}, false},
      {"characters per line", [](TabDocument& t) { t.grid.wrap_request = wrap(0, 3); }, true},
      {"line limit", [](TabDocument& t) { t.grid.wrap_request = wrap(0, 2, 2); }, true},
      {"another column", [](TabDocument& t) { t.grid.wrap_request = wrap(1, 2); }, true},
      {"a second column",
       [](TabDocument& t) {
         t.grid.wrap_request->columns.push_back({1, 2});
       },
       true},
      {"more display rows",
       [](TabDocument& t) { t.display_rows = std::make_shared<compute::RowList>(4, 0); }, true},
      {"a uniform index", [](TabDocument& t) { t.row_heights.default_lines = 1; }, true},
      {"heights wanted", [](TabDocument& t) { t.heights_wanted = true; }, true},
      {"loading again",
       [](TabDocument& t) {
         // The wish is set as well, so this case shows that loading holds back even a measurement
         // that was asked for.
         t.heights_wanted = true;
         t.load_status = load_status::Loading{};
       },
       false},
  };
  for (const Case& c : cases) {
    PumpHarness h;
    TabDocument tab = loaded_tab(h, testing::kv_chunk({"aaaa", "a", "aa"}, {1, 22, 333}));
    tab.grid.wrap_request = wrap(0, 2);
    settle(h, tab);
    // The tab sets no other request flag, so the one job so far is the first measurement. The
    // counts after the change build on it.
    ASSERT_EQ(h.spawner.spawned, 1) << c.what;
    c.change(tab);
    pump_tab_jobs(tab);
    EXPECT_EQ(!tab.heights_slot.empty(), c.starts) << c.what;
    EXPECT_EQ(h.spawner.spawned, c.starts ? 2 : 1) << c.what;
    if (c.starts) {
      // The new job has not run yet, so this checks that the key is stored and the wish cleared
      // when a job starts, not when its result arrives.
      EXPECT_EQ(tab.heights_key, tab.grid.wrap_request) << c.what;
      EXPECT_FALSE(tab.heights_wanted) << c.what;
    }
  }
}

TEST(PumpHeights, NewHeightsKeepTheTopRowInPlaceUnlessAColumnIsResized) {
  struct Case {
    const char* what;
    bool anchor;
    bool viewport;
    bool resizing;
    bool restores;
    bool scrolls;
  };
  // The cases fix an order of precedence: resizing a column suppresses both kinds of scrolling, a
  // stored anchor wins over the viewport, and the viewport alone leads to a scroll to row 1
  // aligned to the top.
  const Case cases[] = {
      {"anchor", true, true, false, true, false},
      {"viewport only", false, true, false, false, true},
      {"neither", false, false, false, false, false},
      {"resizing", true, true, true, false, false},
  };
  for (const Case& c : cases) {
    PumpHarness h;
    TabDocument tab = loaded_tab(h, testing::kv_chunk({"aaaa", "a"}, {1, 2}));
    tab.grid.wrap_request = wrap(0, 2);
    const grid::RowAnchor anchor{1, 7.5f};
    if (c.anchor) tab.grid.top_anchor = anchor;
    if (c.viewport) tab.table_viewport = grid::TableViewport{0, 1, 0, 2, 1, 2};
    tab.grid.resizing_column = c.resizing;
    settle(h, tab);
    EXPECT_EQ(lines_of(tab), (std::vector<std::uint8_t>{2, 1})) << c.what;
    // The whole anchor has to come back, the 7.5 included, not only its row.
    EXPECT_EQ(tab.grid.restore_scroll, c.restores ? std::optional(anchor) : std::nullopt) << c.what;
    EXPECT_EQ(tab.grid.scroll_to_row, c.scrolls ? std::optional<std::uint64_t>(1) : std::nullopt)
        << c.what;
    EXPECT_EQ(tab.grid.align_top, c.scrolls) << c.what;
  }
}

TEST(PumpHeights, ADeadJobIsReportedAndNotRetriedWhileTheKeyStillMatches) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h, testing::kv_chunk({"aaaa", "a"}, {1, 2}));
  tab.grid.wrap_request = wrap(0, 2);
  settle(h, tab);
  ASSERT_EQ(lines_of(tab), (std::vector<std::uint8_t>{2, 1}));

  h.spawner.mode = CountingSpawner::Mode::Drop;
  tab.grid.wrap_request = wrap(0, 1);
  ::testing::internal::CaptureStderr();
  // The first pump starts the job and loses it, a later one notices the loss, and the remaining
  // frame shows that neither the report nor the job is repeated. The captured text must be exactly
  // one line.
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), dead_worker_line("heights"));
  EXPECT_EQ(h.spawner.spawned, 2);
  // The kept key is what prevents a retry in each frame: the request still equals it, so nothing
  // looks changed. A different request or heights_wanted would start a job again.
  EXPECT_EQ(tab.heights_key, wrap(0, 1)) << "the key stays";
  EXPECT_EQ(lines_of(tab), (std::vector<std::uint8_t>{2, 1})) << "the old heights stay";
}

TEST(PumpHeights, AJobThatCannotStartStaysWanted) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h, testing::kv_chunk({"aaaa", "a"}, {1, 2}));
  tab.grid.wrap_request = wrap(0, 2);
  h.spawner.mode = CountingSpawner::Mode::Refuse;
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.heights_slot.empty());
  // The test never set this flag; the pump sets it when the start is refused. With the key left
  // empty, the next frame tries again, unlike after a job that died.
  EXPECT_TRUE(tab.heights_wanted);
  EXPECT_FALSE(tab.heights_key);

  h.spawner.mode = CountingSpawner::Mode::Defer;
  settle(h, tab);
  EXPECT_EQ(lines_of(tab), (std::vector<std::uint8_t>{2, 1}));
  // The refused attempt counts as a spawn too, so 2 means one refusal and one measurement.
  EXPECT_EQ(h.spawner.spawned, 2);
}

// --- width scan ----------------------------------------------------------

frame::Table one_column(frame::Column col) {
  return *frame::Table::make({"c"}, {std::move(col)});
}

frame::Column float_column(std::vector<double> values) {
  frame::ChunkBuilder b(frame::DataType::Float64);
  for (double v : values)
    b.push_f64(v);
  return frame::Column::from_chunk(b.finish());
}

frame::Column texts(std::vector<std::string> values) {
  return testing::text_column(
      std::vector<std::optional<std::string>>(values.begin(), values.end()));
}

// Twenty 3-character texts and one of 30: the 95th percentile is 3 while
// the longest is 30, so the outlier does not count.
frame::Column texts_with_outlier() {
  // With 21 values, 95 percent is 19.95, so the percentile falls on the 20th value in order, which
  // is still "abc"; only the 21st is the long one.
  std::vector<std::string> v(20, "abc");
  v.push_back(std::string(30, 'x'));
  return texts(v);
}

// These codes go into the last field of grid::NumericShape. They are written out by hand here, so
// they must agree with the values used there.
constexpr std::uint8_t kText = 2;
constexpr std::uint8_t kInteger = 1;
constexpr std::uint8_t kFraction = 0;

// Text more than two characters too wide is flagged; a number that would be
// cut by even one character refits every automatic width from the new sample
// instead.
TEST(PumpWidthScan, TooNarrowTextIsFlaggedAndAnyTooNarrowNumberRefits) {
  // Fits clears widths_outdated and leaves the statistics alone. Flagged sets it and also leaves
  // them. Refitted clears it, drops fitted_widths and replaces the statistics.
  enum Outcome { Fits, Flagged, Refitted };
  struct Case {
    const char* what;
    frame::Column (*column)();
    std::uint8_t kind;
    float fitted;
    Outcome outcome;
  };
  // Text is judged by its 95th percentile: 8 against 5 is three too many and flagged, 8 against 6
  // is allowed. The outlier column counts as 3, so a width of 1 passes and 0 does not. Integers
  // count their thousands separator (12345 needs 6), while the fraction case needs 8 without one.
  const Case cases[] = {
      {"text 3 wider",
       [] {
         return texts({"abcdefgh", "ab"});
       },
       kText, 5.0f, Flagged},
      {"text 2 wider",
       [] {
         return texts({"abcdefgh", "ab"});
       },
       kText, 6.0f, Fits},
      {"text outlier", texts_with_outlier, kText, 1.0f, Fits},
      {"text p95 3 wider", texts_with_outlier, kText, 0.0f, Flagged},
      // 12345: 5 digits and one thousands separator.
      {"integer",
       [] {
         return testing::int_column({12345, 7});
       },
       kInteger, 3.0f, Refitted},
      {"integer one short",
       [] {
         return testing::int_column({12345, 7});
       },
       kInteger, 5.0f, Refitted},
      {"integer fits",
       [] {
         return testing::int_column({12345, 7});
       },
       kInteger, 6.0f, Fits},
      // -1234.25: sign, 4 digits, point, 2 fraction digits.
      {"fraction",
       [] {
         return float_column({-1234.25, 1.5});
       },
       kFraction, 7.0f, Refitted},
      {"fraction fits",
       [] {
         return float_column({-1234.25, 1.5});
       },
       kFraction, 8.0f, Fits},
  };
  for (const Case& c : cases) {
    // Both starting values are tried because the scan has to write the flag either way: set it
    // when it was clear and clear it when it was set.
    for (bool before : {false, true}) {
      PumpHarness h;
      TabDocument tab = loaded_tab(h, one_column(c.column()));
      tab.layout_cache.statistics =
          grid::ColumnWidthStats{{grid::ColumnProfile{1.0f, c.fitted, c.fitted, c.kind != kText}},
                                 {0.0f},
                                 {grid::NumericShape{0, 0, 0, c.kind}}};
      // An empty value is enough here; it is present only so that a refit can be seen to remove
      // it.
      tab.fitted_widths = grid::FittedWidths{};
      tab.widths_outdated = before;
      tab.width_scan_wanted = true;
      settle(h, tab);
      EXPECT_EQ(tab.widths_outdated, c.outcome == Flagged) << c.what << " was " << before;
      EXPECT_EQ(tab.fitted_widths.has_value(), c.outcome != Refitted) << c.what;
      ASSERT_TRUE(tab.layout_cache.statistics) << c.what;
      const float fitted = tab.layout_cache.statistics->profiles[0].width_chars;
      if (c.outcome == Refitted) {
        EXPECT_GT(fitted, c.fitted) << c.what << ": rebuilt from the new sample";
      } else {
        EXPECT_EQ(fitted, c.fitted) << c.what;
      }
    }
  }
}

TEST(PumpWidthScan, ANumberTooNarrowInAStaleSampleIsOnlyFlagged) {
  PumpHarness h;
  // Same data and width as the "integer" case above, which refits: 12345 needs 6 characters and
  // has 3. Only the version change below makes the outcome differ.
  TabDocument tab = loaded_tab(h, one_column(testing::int_column({12345, 7})));
  const grid::ColumnWidthStats old{{grid::ColumnProfile{1.0f, 3.0f, 3.0f, true}},
                                   {0.0f},
                                   {grid::NumericShape{0, 0, 0, kInteger}}};
  tab.layout_cache.statistics = old;
  tab.fitted_widths = grid::FittedWidths{};
  tab.width_scan_wanted = true;
  pump_tab_jobs(tab);
  // The version must change after the first pump has started the scan, so that the sample carries
  // the older one. Refitting from it would fit widths to data that has since been replaced.
  ++tab.data_version;  // a conversion lands while the scan runs
  settle(h, tab);
  EXPECT_TRUE(tab.widths_outdated);
  EXPECT_TRUE(tab.fitted_widths);
  EXPECT_EQ(tab.layout_cache.statistics, old);
}

TEST(PumpWidthScan, ColumnsWithAnOverrideOrWithoutStatisticsAreNotJudged) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h, testing::kv_chunk({"abcdefgh", "ab"}, {1, 2}));
  const grid::ColumnProfile narrow{1.0f, 1.0f, 1.0f, false};
  tab.layout_cache.statistics = grid::ColumnWidthStats{
      {narrow, narrow}, {0.0f, 0.0f}, {grid::NumericShape{0, 0, 0, kText}, {1, 0, 0, kInteger}}};
  // Column 0 needs 8 characters against a fitted 1 and would be flagged, but its manual width
  // takes it out of the judgement. The one-digit numbers of column 1 fit, so the flag is cleared.
  tab.view.col_widths[0] = view::ColumnWidth{view::WidthSource::Manual, 0, 3.0f};
  tab.widths_outdated = true;
  tab.width_scan_wanted = true;
  settle(h, tab);
  EXPECT_FALSE(tab.widths_outdated) << "only the narrow text column was too narrow";

  // With neither statistics nor an override, no column can be compared. The flag then keeps its
  // value, since clearing it would claim that the widths had been checked.
  tab.layout_cache.statistics.reset();
  tab.view.col_widths[0].reset();
  tab.widths_outdated = true;
  tab.width_scan_wanted = true;
  settle(h, tab);
  EXPECT_TRUE(tab.widths_outdated) << "left as it was";
}

TEST(PumpWidthScan, AFitWhoseColumnChangedBecomesManualOfTheSameWidth) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h, testing::kv_chunk({"abcd", "ab"}, {1, 22}));
  tab.data_version = 4;
  // The 4 is the length of the longest text in column 0, "abcd", not the data version, which
  // happens to be 4 as well. Column 1 was fitted at length 1 but now holds 22, length 2, so that
  // fit no longer holds.
  const view::ColumnWidth fit_same{view::WidthSource::Fit, 4, 9.0f};
  const view::ColumnWidth fit_moved{view::WidthSource::Fit, 1, 8.0f};
  const view::ColumnWidth minimum{view::WidthSource::Minimum, 0, 3.0f};
  tab.view.col_widths = {fit_same, fit_moved, fit_same, minimum};  // 2, 3: no such column
  tab.width_scan_wanted = true;
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.width_scan_wanted);
  settle(h, tab);
  EXPECT_EQ(tab.view.col_widths[0], fit_same);
  EXPECT_EQ(tab.view.col_widths[1], (view::ColumnWidth{view::WidthSource::Manual, 1, 8.0f}));
  EXPECT_EQ(tab.view.col_widths[2], (view::ColumnWidth{view::WidthSource::Manual, 4, 9.0f}));
  // A minimum width is not tied to a measured length, so it survives even where the column does
  // not exist.
  EXPECT_EQ(tab.view.col_widths[3], minimum);
  ASSERT_TRUE(tab.latest_width_sample);
  EXPECT_EQ(tab.latest_width_sample->row_count, 2u);
  EXPECT_EQ(tab.latest_width_sample->data_version, 4u);
  ASSERT_EQ(tab.latest_width_sample->samples.size(), 2u);
  EXPECT_EQ(tab.latest_width_sample->samples[1].max_len, 2u);
  EXPECT_EQ(h.spawner.spawned, 1);
}

TEST(PumpWidthScan, RunsOnceWhenLoadingEndsAndADeadScanIsNotRetried) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  h.chunk(testing::rows_chunk(3));
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.width_scan_slot.empty());
  h.end();
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.width_scan_slot.empty()) << "started in the frame loading ends";
  EXPECT_FALSE(tab.width_scan_wanted);
  h.spawner.run_all();
  settle(h, tab);
  ASSERT_TRUE(tab.latest_width_sample);
  EXPECT_EQ(tab.latest_width_sample->row_count, 3u);

  // A later scan that dies: reported once, the last sample stays.
  h.spawner.mode = CountingSpawner::Mode::Drop;
  // A copy, so that the comparison at the end is against the sample from before the lost scan.
  const WidthSampleRecord before = *tab.latest_width_sample;
  tab.width_scan_wanted = true;
  ::testing::internal::CaptureStderr();
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), dead_worker_line("width_scan"));
  EXPECT_TRUE(tab.width_scan_slot.empty());
  // The wish is used up when the scan starts and the loss does not bring it back, which is why the
  // scan is not tried again.
  EXPECT_FALSE(tab.width_scan_wanted);
  EXPECT_EQ(tab.latest_width_sample->samples, before.samples);
}

TEST(PumpWidthScan, AScanThatCannotStartStaysWanted) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h, testing::rows_chunk(2));
  tab.width_scan_wanted = true;
  h.spawner.mode = CountingSpawner::Mode::Refuse;
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.width_scan_wanted);
  h.spawner.mode = CountingSpawner::Mode::Defer;
  settle(h, tab);
  EXPECT_TRUE(tab.latest_width_sample);
  EXPECT_FALSE(tab.width_scan_wanted);
}

// --- width fits ----------------------------------------------------------

grid::WidthFitRequest fit_request(std::vector<std::uint64_t> columns) {
  return grid::WidthFitRequest{std::move(columns), 8.0f, 1.0f, 7.0f, 1.0f};
}

bool is_fit(const TabDocument& tab, std::size_t column) {
  // The column needs an entry in col_widths. A column without an override, or with one from
  // another source, counts as not fitted.
  const std::optional<view::ColumnWidth>& w = tab.view.col_widths[column];
  return w && w->source == view::WidthSource::Fit;
}

TEST(PumpWidthFit, TwoFitsPostedInOneFrameAreServedInTurnWithoutNoise) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h, testing::kv_chunk({"abcdef", "ab"}, {1, 22}));
  tab.grid.pending_fit_requests = {fit_request({0}), fit_request({1})};
  ::testing::internal::CaptureStderr();
  // One pump moves both requests from the grid into the queue and starts the first, which leaves
  // one running and one waiting.
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.grid.pending_fit_requests.empty());
  ASSERT_TRUE(tab.width_fit_started);
  const Instant started = *tab.width_fit_started;
  EXPECT_FALSE(tab.width_fit_slot.empty());
  EXPECT_EQ(tab.width_fit_queue.size(), 1u);
  EXPECT_EQ(h.spawner.spawned, 1) << "one fit at a time";

  // Time has to pass here: if the pump set a new start time for the second fit, it would differ
  // from the saved one. The start time belongs to the whole run of fits.
  h.clock.advance(50ms);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_TRUE(is_fit(tab, 0));
  // at_stat records the longest length the width was fitted to: 6 for "abcdef", and 2 for the
  // number 22 further down.
  EXPECT_EQ(tab.view.col_widths[0]->at_stat, 6u);
  EXPECT_FALSE(is_fit(tab, 1));
  EXPECT_EQ(h.spawner.spawned, 2) << "the second starts in the same frame";
  EXPECT_EQ(tab.width_fit_started, started) << "the queue is not empty yet";

  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_TRUE(is_fit(tab, 1));
  EXPECT_EQ(tab.view.col_widths[1]->at_stat, 2u);
  EXPECT_FALSE(tab.width_fit_started);
  EXPECT_FALSE(tab.width_fit_request);
  ASSERT_TRUE(tab.latest_width_sample);
  EXPECT_EQ(tab.latest_width_sample->row_count, 2u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(PumpWidthFit, AFitWhoseDataChangedMeanwhileKeepsTheSampleButSetsNoWidth) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h, testing::kv_chunk({"abcdef", "ab"}, {1, 22}));
  tab.data_version = 1;
  tab.grid.pending_fit_requests = {fit_request({0, 1})};
  pump_tab_jobs(tab);
  // The running job was started at version 1. Its sample is kept under that version, the widths
  // stay unset, and the request still counts as finished, so it is not repeated.
  tab.data_version = 2;  // a conversion was applied while the sample was taken
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.view.col_widths[0]);
  EXPECT_FALSE(tab.view.col_widths[1]);
  ASSERT_TRUE(tab.latest_width_sample);
  EXPECT_EQ(tab.latest_width_sample->data_version, 1u);
  EXPECT_FALSE(tab.width_fit_started);
}

TEST(PumpWidthFit, ALostFitIsDroppedSilentlyAndTheNextIsServed) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h, testing::kv_chunk({"abcdef", "ab"}, {1, 22}));
  h.spawner.mode = CountingSpawner::Mode::Drop;
  tab.grid.pending_fit_requests = {fit_request({0})};
  ::testing::internal::CaptureStderr();
  pump_tab_jobs(tab);  // starts and loses it
  h.spawner.mode = CountingSpawner::Mode::Defer;
  tab.grid.pending_fit_requests = {fit_request({1})};
  pump_tab_jobs(tab);  // the loss is seen; the next one starts
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Two spawns are the lost fit and the one for column 1; a retry of the lost one would make it
  // three.
  EXPECT_EQ(h.spawner.spawned, 2);
  ASSERT_TRUE(tab.width_fit_request);
  EXPECT_EQ(tab.width_fit_request->request.columns, std::vector<std::uint64_t>{1});
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_FALSE(is_fit(tab, 0)) << "the lost request is not served again";
  EXPECT_TRUE(is_fit(tab, 1));
  EXPECT_FALSE(tab.width_fit_started);
}

TEST(PumpWidthFit, AFitThatCannotStartWaitsAtTheFrontOfTheQueue) {
  PumpHarness h;
  TabDocument tab = loaded_tab(h, testing::kv_chunk({"abcdef", "ab"}, {1, 22}));
  h.spawner.mode = CountingSpawner::Mode::Refuse;
  tab.grid.pending_fit_requests = {fit_request({0}), fit_request({1})};
  pump_tab_jobs(tab);
  ASSERT_EQ(tab.width_fit_queue.size(), 2u);
  // The refused request goes back to the front, not the end, so the fits are still served in the
  // order they were posted.
  EXPECT_EQ(tab.width_fit_queue.front().columns, std::vector<std::uint64_t>{0});
  EXPECT_TRUE(tab.width_fit_started) << "still waiting";

  h.spawner.mode = CountingSpawner::Mode::Defer;
  settle(h, tab);
  EXPECT_TRUE(is_fit(tab, 0));
  EXPECT_TRUE(is_fit(tab, 1));
  EXPECT_TRUE(tab.width_fit_queue.empty());
}

TEST(PumpWidthFit, AFitPostedWhileLoadingIsServedOnTheRowsSoFar) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  h.chunk(testing::kv_chunk({"abc", "a"}, {1, 2}));
  // This pump takes in the first two rows before the fit is posted, so the job starts on exactly
  // those rows.
  pump_tab_jobs(tab);
  tab.grid.pending_fit_requests = {fit_request({0})};
  pump_tab_jobs(tab);
  ASSERT_FALSE(tab.width_fit_slot.empty());
  // The third row is sent after the job started but before its body runs. Its 8 characters would
  // give a length of 8 if the job read the growing table instead of the rows it began with.
  h.chunk(testing::kv_chunk({"abcdefgh"}, {3}));
  h.spawner.run_all();
  pump_tab_jobs(tab);
  ASSERT_TRUE(is_loading(tab.load_status));
  // Rows that are merely added do not void a fit; its width is set, unlike after a change of the
  // data version.
  EXPECT_TRUE(is_fit(tab, 0));
  EXPECT_EQ(tab.view.col_widths[0]->at_stat, 3u) << "sampled before the third row came";
  EXPECT_EQ(tab.latest_width_sample->row_count, 2u);
}

// --- duplicates ----------------------------------------------------------

TEST(PumpSizes, ADuplicateKeepsTheSizeCachesButNotTheQueuedFits) {
  PumpHarness h;
  TabDocument source = loaded_tab(h, testing::kv_chunk({"abcd", "a"}, {1, 2}));
  source.grid.wrap_request = wrap(0, 2);
  source.width_scan_wanted = true;
  settle(h, source);
  source.widths_outdated = true;
  source.grid.pending_fit_requests = {fit_request({0}), fit_request({1})};
  // This leaves one fit running and one queued, so the checks below cover both kinds of pending
  // work that a copy must not inherit.
  pump_tab_jobs(source);
  ASSERT_TRUE(source.width_fit_request);

  TabDocument copy = duplicate_tab_document(h.context(), source, 9);
  // The key and the height index have to be copied together, because the pump measures again
  // unless both match what is shown.
  EXPECT_EQ(copy.heights_key, source.heights_key);
  ASSERT_TRUE(copy.latest_width_sample);
  EXPECT_EQ(copy.latest_width_sample->samples, source.latest_width_sample->samples);
  EXPECT_TRUE(copy.widths_outdated);
  EXPECT_EQ(copy.row_heights, source.row_heights);
  EXPECT_TRUE(copy.width_fit_queue.empty());
  EXPECT_FALSE(copy.width_fit_request);
  EXPECT_FALSE(copy.width_fit_started);
  EXPECT_TRUE(copy.width_fit_slot.empty());
  EXPECT_TRUE(copy.heights_slot.empty());
  EXPECT_TRUE(copy.width_scan_slot.empty());

  // Both tabs use the same spawner, so the jobs of the source are already in the count and only
  // the difference matters.
  const int before = h.spawner.spawned;
  copy.grid.wrap_request = source.grid.wrap_request;  // the grid of the copy asks the same
  pump_tab_jobs(copy);
  EXPECT_EQ(h.spawner.spawned, before) << "the copied heights still fit";
}

}  // namespace
}  // namespace velmora::engine

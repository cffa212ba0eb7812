// The Width menu's scope line and choices, and the row-height panel rows.

#include <gtest/gtest.h>

#include "tab_fixture.hpp"
#include "toolbar_logic/format_toolbar.hpp"
#include "toolbar_logic/width_menu.hpp"

namespace velmora::ui {
namespace {

using testing::rect;
using testing::sample_tab;

TEST(WidthMenu, ScopeLine) {
  engine::TabDocument tab = sample_tab();
  auto line = [&] {
    return width_menu_scope_line(&tab, whole_column_selection_state(&tab).size());
  };
  EXPECT_EQ(width_menu_scope_line(nullptr, 0), "No table open");
  EXPECT_EQ(line(), "Applies to all columns");
  // The arguments are first row, first column, last row, last column. Rows 0 to 3 are all the
  // fixture's rows, so column 3 counts as wholly selected.
  tab.grid.selection = rect(0, 3, 3, 3);
  EXPECT_EQ(line(), "Applies to the selected column");
  tab.grid.selection = rect(1, 1, 1, 1);
  EXPECT_EQ(line(), "Applies to 5 selected columns") << "a single cell counts every column";
  // Two of four rows cover no column completely, so the list is empty, and the line reports 0
  // instead of falling back to all columns.
  tab.grid.selection = rect(1, 1, 2, 2);
  EXPECT_EQ(line(), "Applies to 0 selected columns");
  tab.buffer.frame.reset();
  EXPECT_EQ(line(), "No columns yet");
  EXPECT_FALSE(width_menu_has_choices(&tab));
}

// A fit needs a width sample that matches the tab's data. Without one, the request is queued with
// its measurements and the column widths stay untouched.
TEST(WidthMenu, FitWithoutACurrentSampleWaitsInTheQueue) {
  engine::TabDocument tab = sample_tab();
  TestClock clock;
  const std::vector<std::uint64_t> cols{1, 2};
  WidthChoiceInputs in{7.0f, 1.25f, clock.now(), {}};
  apply_width_choice(tab, cols, grid::WidthMode::FitToData, in);
  const Instant stamped = clock.now();
  clock.advance(std::chrono::seconds(1));
  in.now = clock.now();
  apply_width_choice(tab, cols, grid::WidthMode::FitToData, in);
  // The second request is identical to the first, yet both are kept: the queue does not merge
  // duplicates.
  ASSERT_EQ(tab.width_fit_queue.size(), 2u);
  EXPECT_EQ(tab.width_fit_started, stamped) << "only the first request stamps";
  // 7.0 and 1.25 come from the inputs, while 8.0 and 1.0 are supplied by apply_width_choice
  // itself.
  EXPECT_EQ(tab.width_fit_queue[0], (grid::WidthFitRequest{cols, 8.0f, 1.0f, 7.0f, 1.25f}));
  for (const auto& w : tab.view.col_widths)
    EXPECT_FALSE(w);

  // A stale sample (other data version) is not current either.
  tab.latest_width_sample = engine::WidthSampleRecord{{}, 4, tab.data_version + 1};
  // A sample is current only if both its data version and its row count match the tab. The checks
  // below break one at a time: the version is off first, then 3 rows are recorded against the
  // table's 4.
  EXPECT_FALSE(width_sample_current(tab));
  tab.latest_width_sample->data_version = tab.data_version;
  EXPECT_TRUE(width_sample_current(tab));
  tab.latest_width_sample->row_count = 3;
  EXPECT_FALSE(width_sample_current(tab));
}

TEST(WidthMenu, TheHeaderMenuPostsAWaitingFitToTheGridAndItsAutoClearsOneColumn) {
  engine::TabDocument tab = sample_tab();
  tab.view.col_widths[2] = view::ColumnWidth{view::WidthSource::Manual, 0, 30.0f};
  // Column 3 is never listed in a choice here, so its manual width shows whether Auto reaches
  // beyond the listed column.
  tab.view.col_widths[3] = view::ColumnWidth{view::WidthSource::Manual, 0, 30.0f};
  tab.widths_outdated = true;
  TestClock clock;
  WidthChoiceInputs in{7.0f, 1.0f, clock.now(), {}};
  // GridRequests sends a waiting fit to the grid's pending list instead of the tab's queue, and
  // leaves width_fit_started unset.
  in.waiting_fit = WaitingFit::GridRequests;
  in.auto_refits_all = false;
  const std::vector<std::uint64_t> col{2};
  apply_width_choice(tab, col, grid::WidthMode::FitToData, in);
  EXPECT_TRUE(tab.width_fit_queue.empty()) << "the job pump moves it on the next frame";
  EXPECT_FALSE(tab.width_fit_started);
  ASSERT_EQ(tab.grid.pending_fit_requests.size(), 1u);
  EXPECT_EQ(tab.grid.pending_fit_requests[0], (grid::WidthFitRequest{col, 8.0f, 1.0f, 7.0f, 1.0f}));

  // With auto_refits_all off, Auto drops the override of column 2 only and leaves widths_outdated
  // set, even though nothing is selected in the grid.
  apply_width_choice(tab, col, grid::WidthMode::Auto, in);
  EXPECT_FALSE(tab.view.col_widths[2]);
  EXPECT_TRUE(tab.view.col_widths[3]);
  EXPECT_TRUE(tab.widths_outdated) << "no refit of the other columns";
}

// Minimum needs no sample, so it is stored immediately and queues nothing, even with an empty
// clock value and no rebuild callback.
TEST(WidthMenu, MinimumAppliesAtOnceToTheListedColumns) {
  engine::TabDocument tab = sample_tab();
  tab.grid.selection = rect(0, 3, 3, 3);
  const std::vector<std::uint64_t> cols = whole_column_selection_state(&tab);
  apply_width_choice(tab, cols, grid::WidthMode::Minimum, {7.0f, 1.0f, {}, {}});
  ASSERT_TRUE(tab.view.col_widths[3]);
  EXPECT_EQ(tab.view.col_widths[3]->source, view::WidthSource::Minimum);
  for (std::size_t c : {0, 1, 2, 4})
    EXPECT_FALSE(tab.view.col_widths[c]) << c;
  EXPECT_TRUE(tab.width_fit_queue.empty());
}

TEST(WidthMenu, AutoWithoutSelectionRefitsEveryColumn) {
  engine::TabDocument tab = sample_tab();
  tab.view.col_widths[0] = view::ColumnWidth{view::WidthSource::Manual, 0, 30.0f};
  tab.widths_outdated = true;
  tab.fitted_widths = grid::FittedWidths{};
  // The old statistics hold a single 1.0, while the callback returns one 2.0 per sample, so the
  // contents of p75 tell whether a rebuild replaced them.
  tab.layout_cache.statistics = grid::ColumnWidthStats{{}, {1.0f}, {}};
  int rebuilt = 0;
  WidthChoiceInputs in{
      7.0f, 1.0f, {}, [&](const buffer::TableBuffer&, std::span<const grid::WidthSample> s) {
        ++rebuilt;
        return grid::ColumnWidthStats{{}, std::vector<float>(s.size(), 2.0f), {}};
      }};
  const std::vector<std::uint64_t> all = whole_column_selection_state(&tab);
  apply_width_choice(tab, all, grid::WidthMode::Auto, in);
  // Clearing the overrides, the outdated flag and the fitted widths does not depend on a sample;
  // only rebuilding the statistics does.
  EXPECT_FALSE(tab.view.col_widths[0]);
  EXPECT_FALSE(tab.widths_outdated);
  EXPECT_FALSE(tab.fitted_widths);
  EXPECT_EQ(rebuilt, 0) << "no current sample: the statistics stay";
  EXPECT_EQ(tab.layout_cache.statistics->p75, std::vector<float>{1.0f});

  // Five samples, one per column, recorded for 4 rows and data version 0, which makes the sample
  // current for this tab, so the callback now runs.
  tab.latest_width_sample = engine::WidthSampleRecord{std::vector<grid::WidthSample>(5), 4, 0};
  apply_width_choice(tab, all, grid::WidthMode::Auto, in);
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(tab.layout_cache.statistics->p75.size(), 5u);

  // With a selection, Auto only clears the overrides.
  tab.widths_outdated = true;
  // Column 0 is wholly selected. The sample is still current, so it is the selection that keeps
  // the callback count at 1 and the outdated flag set.
  tab.grid.selection = rect(0, 0, 3, 0);
  apply_width_choice(tab, std::vector<std::uint64_t>{0}, grid::WidthMode::Auto, in);
  EXPECT_TRUE(tab.widths_outdated);
  EXPECT_EQ(rebuilt, 1);
}

// The stored height doubles as the mode: 0 marks Auto and 255 marks Fit, while another value such
// as 3 highlights neither row.
TEST(RowHeightPanel, SelectedRows) {
  EXPECT_TRUE(row_height_auto_selected(0));
  EXPECT_TRUE(row_height_fit_selected(255));
  EXPECT_FALSE(row_height_auto_selected(3) || row_height_fit_selected(3));
}

}  // namespace
}  // namespace velmora::ui

// The grid pane's decisions: banners, placeholders, the reshape label and its
// delay, the table inputs, parse-error decisions and the ragged-row notice.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "compute/grouping.hpp"
#include "frame/chunk.hpp"
#include "grid_pane/pane_logic.hpp"
#include "view/column_settings.hpp"

namespace velmora::grid {
namespace {

using namespace std::chrono_literals;
using engine::ParseDecision;
using engine::TabDocument;

// Two text columns and `rows` rows.
void give_data(TabDocument& tab, int rows) {
  // The load status is left alone, so a tab filled by this helper still counts as loading until a
  // test sets another status.
  frame::ChunkBuilder a(frame::DataType::Utf8);
  frame::ChunkBuilder b(frame::DataType::Utf8);
  for (int r = 0; r < rows; ++r) {
    a.push_text("a");
    b.push_text("b");
  }
  tab.buffer.names = {"x", "y"};
  // One range entry per column, to match the two names and the two columns of the frame.
  tab.buffer.ranges.own().resize(2);
  tab.buffer.frame = *frame::Table::make(tab.buffer.names, {frame::Column::from_chunk(a.finish()),
                                                            frame::Column::from_chunk(b.finish())});
  view::rebuild_column_settings(tab.view, 2);
}

TEST(PaneBanners, OnDiskBannerAndPlaceholders) {
  TabDocument tab;
  tab.title = "sales.csv";
  // A new tab has no pending disk event, so there is no banner to build.
  EXPECT_FALSE(disk_banner(tab));
  tab.watch_banner = WatchBanner::Changed;
  EXPECT_EQ(disk_banner(tab), (DiskBanner{"\"sales.csv\" changed on disk.", true, 14}));
  tab.watch_banner = WatchBanner::Deleted;
  EXPECT_EQ(disk_banner(tab),
            (DiskBanner{"\"sales.csv\" was deleted — keeping it in memory.", false, 15}));

  // A default TabDocument is loading and has no rows, which is the one state here that gives the
  // spinner. The status decides the placeholder only while the row count is zero.
  EXPECT_EQ(load_placeholder(tab)->kind, PlaceholderKind::Spinner);
  tab.load_status = engine::load_status::ParseError{};
  EXPECT_EQ(load_placeholder(tab),
            (Placeholder{PlaceholderKind::Paused, "Load paused — waiting for your decision.", 14}));
  EXPECT_EQ(rows_loaded(tab), 0u);
  tab.load_status = engine::load_status::Done{};
  EXPECT_EQ(load_placeholder(tab), (Placeholder{PlaceholderKind::NoData, "No data.", {}}));
  tab.load_status = engine::load_status::Failed{"no such file"};
  EXPECT_EQ(load_placeholder(tab),
            (Placeholder{PlaceholderKind::Failed, "Failed to load: no such file", 15}));
  give_data(tab, 3);
  EXPECT_FALSE(load_placeholder(tab));  // rows read before the failure stay on show
}

TEST(Reshape, KindFromGenerationsAndGroupKeys) {
  TabDocument tab;
  // Equal generations mean that no compute is outstanding, so the group keys are not what decides
  // the answer here.
  EXPECT_EQ(reshape_kind(tab), ReshapeKind::Current);
  tab.compute_generation = 2;
  tab.applied_generation = 1;
  // GroupingExtended needs the applied keys to be a true prefix of the wanted ones: {0} to {0, 1}
  // qualifies, {1, 0} does not because the first key differs, and an equal list adds nothing.
  tab.applied_group_keys = {{0, true}};
  tab.view.group_by = {{0, true}, {1, true}};
  EXPECT_EQ(reshape_kind(tab), ReshapeKind::GroupingExtended);
  tab.view.group_by = {{1, true}, {0, true}};
  EXPECT_EQ(reshape_kind(tab), ReshapeKind::Other);
  tab.view.group_by = {{0, true}};
  EXPECT_EQ(reshape_kind(tab), ReshapeKind::Other);  // same keys, still outstanding
}

TEST(Reshape, BannerWaits300MsAndComparesGroupsThenSortsThenFilters) {
  TestClock clock;
  TabDocument tab;
  give_data(tab, 10);
  tab.load_status = engine::load_status::Done{};
  // Without a busy_since stamp there is nothing to time, so no label appears.
  EXPECT_FALSE(reshape_banner_label(tab, clock.now()));
  tab.busy_since = clock.now();
  tab.view.sorts = {{1, view::SortDir::Desc, true}};
  clock.advance(250ms);
  EXPECT_FALSE(reshape_banner_label(tab, clock.now()));  // a quick sort never flashes a banner
  clock.advance(50ms);
  // The limit is inclusive: 250 ms plus 50 ms is exactly 300 ms and already shows the label.
  EXPECT_EQ(reshape_banner_label(tab, clock.now()), "Sorting…");
  // Group-by changed too, filters as well: group keys are compared first.
  tab.view.group_by = {{0, true}};
  tab.view.filters = {view::FilterRule{}};
  EXPECT_EQ(reshape_banner_label(tab, clock.now()), "Grouping…");
  // Marking groups and sorts as applied leaves the filter list as the only difference, so the
  // label falls through to the last comparison.
  tab.applied_group_keys = tab.view.group_by;
  tab.applied_sort_keys = tab.view.sorts;
  EXPECT_EQ(reshape_banner_label(tab, clock.now()), "Filtering…");
  // Everything applied, a compute still outstanding: the kind the view uses.
  tab.applied_filters = tab.view.filters;
  EXPECT_EQ(reshape_banner_label(tab, clock.now()), "Grouping…");
  // With its flag false the group key no longer counts as grouping, so the label falls to the sort
  // that is still active.
  tab.view.group_by = tab.applied_group_keys = {{0, false}};
  EXPECT_EQ(reshape_banner_label(tab, clock.now()), "Sorting…");
  tab.view.sorts = tab.applied_sort_keys = {};
  // A disabled filter does not count either. With no active group, sort or filter left there is no
  // label, although the stamp is well past the delay.
  tab.view.filters[0].enabled = false;
  tab.applied_filters = tab.view.filters;
  EXPECT_FALSE(reshape_banner_label(tab, clock.now()));
  // A stamp in the future (never before now) shows nothing.
  tab.view.sorts = {{1, view::SortDir::Asc, true}};
  // The elapsed time would be negative. The new sort differs from the applied one, so only the
  // time check can hold the label back.
  tab.busy_since = clock.now() + 1s;
  EXPECT_FALSE(reshape_banner_label(tab, clock.now()));
}

// No busy_since is set here, so the progress label comes from pending_layout alone and skips the
// 300 ms wait.
TEST(Reshape, IncrementalGroupingWhileLoadingShowsAtOnce) {
  TestClock clock;
  TabDocument tab;
  give_data(tab, 10);
  tab.pending_layout.emplace();
  tab.pending_layout->grouped_rows = 7;
  EXPECT_EQ(reshape_banner_label(tab, clock.now()), "Grouping… 7 of 10 rows");
  tab.load_status = engine::load_status::Done{};
  tab.pending_layout->finishing = true;
  EXPECT_EQ(reshape_banner_label(tab, clock.now()), "Grouping… 7 of 10 rows")
      << "until the last step of a finished load lands";
  // Once the load is done and no final step is running, a leftover pending_layout does not keep
  // the label up.
  tab.pending_layout->finishing = false;
  EXPECT_FALSE(reshape_banner_label(tab, clock.now()));
}

TEST(PaneInputs, WidthScanBusyColumnAndPendingAggregates) {
  TestClock clock;
  TabDocument tab;
  give_data(tab, 4);
  tab.data_version = 3;
  // The record carries version 2 while the tab is at 3. The samples are withheld, yet
  // width_scan_len is still filled in.
  tab.latest_width_sample = engine::WidthSampleRecord{std::vector<WidthSample>(2), 4, 2};
  PaneTableInputs in = pane_table_inputs(tab, clock.now());
  EXPECT_TRUE(in.loading);
  EXPECT_FALSE(in.width_scan);  // made for an older data version
  EXPECT_EQ(in.width_scan_len, 2u);
  tab.latest_width_sample->data_version = 3;
  in = pane_table_inputs(tab, clock.now());
  ASSERT_TRUE(in.width_scan);
  EXPECT_EQ(in.width_scan->size(), 2u);

  EXPECT_FALSE(in.busy_column);
  tab.pending_conversions.push_back({});
  // A queued conversion marks its column busy only while none is running; converting_column takes
  // precedence once set. Column 0 is a valid answer, so presence has to be tested, not the value.
  tab.pending_conversions.back().column = 1;
  EXPECT_EQ(pane_table_inputs(tab, clock.now()).busy_column, 1u);
  tab.converting_column = 0;
  EXPECT_EQ(pane_table_inputs(tab, clock.now()).busy_column, 0u);

  // Aggregates have their own stamp and a longer inclusive delay: 499 ms is not yet pending, 500
  // ms is.
  tab.group_agg_busy_since = clock.now();
  clock.advance(499ms);
  EXPECT_FALSE(pane_table_inputs(tab, clock.now()).aggregates_pending);
  clock.advance(1ms);
  EXPECT_TRUE(pane_table_inputs(tab, clock.now()).aggregates_pending);
}

TEST(PaneAfterTable, TopRowAndGroupFiguresCleared) {
  TabDocument tab;
  give_data(tab, 4);
  tab.table_viewport = TableViewport{1, 1, 1, 3, 17, 30};
  tab.group_agg_results.emplace();
  finish_pane_frame(tab);
  EXPECT_EQ(tab.first_visible_row, 17u);
  EXPECT_FALSE(tab.group_agg_results);  // no selection, no group rows: dropped at once
  // With no viewport the last known top row is kept, so a frame that draws no table does not lose
  // the scroll position.
  tab.table_viewport.reset();
  finish_pane_frame(tab);
  EXPECT_EQ(tab.first_visible_row, 17u);
  // Once laid out, the row at the top of the view, not one mostly hidden above it.
  tab.table_viewport = TableViewport{1, 1, 1, 3, 17, 30, 18};
  finish_pane_frame(tab);
  EXPECT_EQ(tab.first_visible_row, 18u);
}

// A link whose decision channel the test reads.
struct FakeLink {
  Receiver<ParseDecision> decisions;
  Sender<engine::LoadMsg> messages;
  // Shared with the link, so a test can still read it after the tab has dropped the link.
  CancelFlag cancel = make_cancel_flag();
};

// Crosses the channel ends: the tab gets the decision sender and the message receiver, as the pane
// would hold them, and the test keeps the worker's ends. The caller must keep the returned value
// alive, because dropping an end closes its channel.
FakeLink attach_link(TabDocument& tab, std::size_t message_capacity = 4) {
  FakeLink fake;
  auto [dtx, drx] = make_unbounded_channel<ParseDecision>();
  // Bounded, unlike the decision channel, so that a test can fill it and make a sender block.
  auto [mtx, mrx] = make_channel<engine::LoadMsg>(message_capacity);
  engine::LoadLink link;
  link.decisions = std::move(dtx);
  link.messages = std::move(mrx);
  link.cancel = fake.cancel;
  tab.load_link = std::move(link);
  fake.decisions = std::move(drx);
  fake.messages = std::move(mtx);
  return fake;
}

TEST(ParseDecisions, RetryAndIgnoreResumeTheLoad) {
  TabDocument tab;
  int repaints = 0;
  // Counts repaint requests; each applied decision must ask for one so that the new status is
  // drawn.
  tab.gui_context.repaint = RepaintHandle([&](std::chrono::nanoseconds) { ++repaints; });
  FakeLink fake = attach_link(tab);
  tab.load_status = engine::load_status::ParseError{};
  apply_parse_decision(tab, ParseDecision::Retry);
  EXPECT_TRUE(engine::is_loading(tab.load_status));
  EXPECT_FALSE(tab.lossy);
  tab.load_status = engine::load_status::ParseError{};
  apply_parse_decision(tab, ParseDecision::Ignore);
  EXPECT_TRUE(engine::is_loading(tab.load_status));
  EXPECT_TRUE(tab.lossy);
  // Reading both only now also shows that the decisions queue up in the order they were made.
  auto first = fake.decisions.try_recv();
  auto second = fake.decisions.try_recv();
  ASSERT_TRUE(first.value && second.value);
  EXPECT_EQ(*first.value, ParseDecision::Retry);
  EXPECT_EQ(*second.value, ParseDecision::Ignore);
  EXPECT_EQ(repaints, 2);

  // The worker already gone: the send is dropped, the status still changes.
  fake.decisions = {};
  tab.load_status = engine::load_status::ParseError{};
  apply_parse_decision(tab, ParseDecision::Retry);
  EXPECT_TRUE(engine::is_loading(tab.load_status));
}

TEST(ParseDecisions, CancelStopsAWorkerBlockedOnAFullChannelWithoutFreezing) {
  TabDocument tab;
  FakeLink fake = attach_link(tab, 1);
  // Fills the single slot, so the worker's own send below cannot finish until the receiving end
  // goes away.
  ASSERT_TRUE(fake.messages.send(engine::LoadMsg{engine::load_msg::End{}}));
  // The worker tries to send more while the user decides: it blocks on the full channel.
  std::atomic<bool> send_returned{false};
  // The thread writes to a local by reference, so it must have ended before this test returns;
  // wait_for_reaped_workers below guarantees that.
  tab.load_link->worker =
      engine::WorkerThread::start([tx = std::move(fake.messages), &send_returned]() mutable {
        (void)tx.send(engine::LoadMsg{engine::load_msg::End{}});
        send_returned = true;
      });
  tab.load_status = engine::load_status::ParseError{};
  // Closing the dialog without a choice resolves to Cancel. Applying it sets the cancel flag and
  // drops the link, and with it the receiver that the blocked send was waiting on.
  apply_parse_decision(tab, resolve_parse_dialog(std::nullopt, true).value());
  engine::wait_for_reaped_workers();
  EXPECT_TRUE(send_returned) << "the closed channel let the blocked send go";
  EXPECT_TRUE(fake.cancel->load());
  EXPECT_FALSE(tab.load_link);
  ASSERT_TRUE(engine::is_failed(tab.load_status));
  EXPECT_EQ(std::get<engine::load_status::Failed>(tab.load_status).text, "load cancelled");
}

TEST(ParseDecisions, DialogCloseCountsAsCancelAndNoLinkChangesNothing) {
  // Closing wins even over a button chosen in the same frame.
  EXPECT_EQ(resolve_parse_dialog(ParseDecision::Retry, true), ParseDecision::Cancel);
  EXPECT_EQ(resolve_parse_dialog(ParseDecision::Ignore, false), ParseDecision::Ignore);
  EXPECT_FALSE(resolve_parse_dialog(std::nullopt, false));
  TabDocument tab;
  tab.load_status = engine::load_status::ParseError{};
  // With no link there is no load to steer, so even Cancel leaves the status at ParseError.
  apply_parse_decision(tab, ParseDecision::Cancel);
  EXPECT_TRUE(std::holds_alternative<engine::load_status::ParseError>(tab.load_status));
}

TEST(RaggedNotice, ChoosingARowSelectsItExpandsItsGroupAndJumpsCentred) {
  TabDocument tab;
  give_data(tab, 8);
  // Maps display position to data row. Data row 3 stands at positions 1 and 3, and the first match
  // is the one used.
  tab.display_rows = std::make_shared<compute::RowList>(compute::RowList{5, 3, 7, 3});
  // The group spans positions 0 up to but not including 2, so the target at position 1 is hidden
  // while "g" is collapsed and the jump has to expand it first.
  tab.group_headers = std::make_shared<const std::vector<compute::GroupHeader>>(
      std::vector<compute::GroupHeader>{{"g", 0, 2, compute::kNoParent, 0}});
  tab.view.collapsed.insert({"g"});
  // Ragged row numbers count from 1, so 4 means data row 3.
  tab.ragged_rows = {4};
  tab.grid.ragged_notice_pending = true;
  EXPECT_TRUE(ragged_notice_shown(tab));
  resolve_ragged_notice(tab, {4, false, false});  // data row 3: first at position 1
  const GridState& g = tab.grid;
  EXPECT_FALSE(g.ragged_notice_pending);
  // The selection runs from column 0 to column 1, the full width of the two visible columns.
  EXPECT_EQ(g.selection, (CellRect{1, 0, 1, 1}));
  EXPECT_EQ(g.cursor, (CellPos{1, 0}));
  EXPECT_EQ(g.selection_kind, SelectionKind::Rows);
  EXPECT_EQ(g.goto_request, (GotoRequest{1, std::nullopt}));
  EXPECT_TRUE(g.center_on_scroll);
  EXPECT_TRUE(tab.view.collapsed.empty());
  EXPECT_TRUE(tab.grid.layout_changed);
}

TEST(RaggedNotice, RowZeroFilteredRowsAndNoVisibleColumns) {
  TabDocument tab;
  give_data(tab, 8);
  tab.display_rows = std::make_shared<compute::RowList>(compute::RowList{5, 3});
  // Zero is no valid row number, and subtracting 1 from it would wrap to a huge unsigned value.
  // Both cases close the notice without moving or selecting.
  for (std::uint64_t n : {0u, 1u}) {  // row 1 (data row 0) is filtered out
    tab.grid.ragged_notice_pending = true;
    choose_ragged_row(tab, n);
    EXPECT_FALSE(tab.grid.ragged_notice_pending);
    EXPECT_FALSE(tab.grid.selection);
    EXPECT_FALSE(tab.grid.goto_request);
  }
  // Every column hidden: the jump happens, no selection is made.
  tab.view.col_visible = {false, false};
  // Row 6 is data row 5, which is shown at position 0.
  choose_ragged_row(tab, 6);
  EXPECT_FALSE(tab.grid.selection);
  EXPECT_EQ(tab.grid.goto_request, (GotoRequest{0, std::nullopt}));

  // "Got it" or a close request just closes; nothing pending without rows.
  tab.grid.ragged_notice_pending = true;
  // No row and no closing flag means the user has not answered yet, so the notice stays pending.
  resolve_ragged_notice(tab, {std::nullopt, false, false});
  EXPECT_TRUE(tab.grid.ragged_notice_pending);
  EXPECT_FALSE(ragged_notice_shown(tab));  // no row numbers to list
  resolve_ragged_notice(tab, {std::nullopt, false, true});
  EXPECT_FALSE(tab.grid.ragged_notice_pending);
}

}  // namespace
}  // namespace velmora::grid

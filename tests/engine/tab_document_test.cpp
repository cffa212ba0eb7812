// The tab record: titles, ids, release of the load worker, duplicates,
// waiting placeholders, the auto-typing notice and group expansion.

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <limits>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "core/background_drop.hpp"
#include "engine/pump.hpp"
#include "engine/tab_duplicates.hpp"
#include "pump_harness.hpp"

namespace velmora::engine {
namespace {

using testing::PumpHarness;
using namespace std::chrono_literals;

// Takes tabs from creation through loading, grouping and duplication to release, and checks the
// state each step leaves behind. Most tests use a PumpHarness, which feeds names, chunks and the
// end of a load by hand and runs jobs when told to, so each pump has a known effect. The release
// tests put their own thread body in start_worker and read what it saw from shared atomics once
// the reaper is done. The tests that load a real file use a default TabContext and must wait for
// its background jobs before they end.
TEST(TabTitle, IsTheLastNamedComponent) {
  // Empty, "." and trailing-slash parts are skipped, but ".." is not resolved: "a/.." has no title
  // of its own. A byte that is not valid UTF-8 becomes U+FFFD.
  const std::pair<const char*, const char*> cases[] = {
      {"data/sales.csv", "sales.csv"},
      {"/", "untitled"},
      {"", "untitled"},
      {".", "untitled"},
      {"a/..", "untitled"},
      {"data/", "data"},
      {"data/.", "data"},
      {"x//y.tsv//", "y.tsv"},
      {"bad\xff.csv", "bad\xEF\xBF\xBD.csv"},
  };
  for (auto [path, title] : cases)
    EXPECT_EQ(tab_title(path), title) << path;
}

TEST(TabDocument, NewTabsTakeConsecutiveIdsAndAbsolutePaths) {
  PumpHarness h;
  const std::string dir = ::testing::TempDir();
  const std::string file = dir + "/velmora_tab_meta.csv";
  // The temporary stream closes at the end of this statement, so all 8 bytes are on disk before
  // the tab reads the file size.
  std::ofstream(file) << "a,b\n1,2\n";
  TabDocument first = new_tab_document(h.context(), file);
  TabDocument second = h.open();
  // Holds only while no other tab is made between the two calls above.
  EXPECT_EQ(second.tab_id, first.tab_id + 1);
  EXPECT_EQ(first.file_size, 8u);
  EXPECT_TRUE(first.modified.has_value());
  EXPECT_FALSE(second.file_size.has_value()) << "unreadable metadata is not reported";
  EXPECT_TRUE(is_loading(first.load_status));

  TabDocument relative = new_tab_document(h.context(), "rel/t.csv");
  EXPECT_TRUE(relative.path.is_absolute());
  EXPECT_EQ(relative.title, "t.csv");
  std::remove(file.c_str());
}

TEST(TabDocument, ReleaseHandsAStuckWorkerToTheReaperAndWhatItSendsLaterReachesNoTab) {
  PumpHarness h;
  TabContext ctx = h.context();
  auto stuck = std::make_shared<std::promise<void>>();
  std::shared_future<void> unblock = stuck->get_future().share();
  // Shared with the worker, which outlives the tab; -1 means nothing was sent yet.
  auto late_send = std::make_shared<std::atomic<int>>(-1);
  ctx.start_worker = [unblock, late_send](LoadWorkerInputs in) {
    // Stuck in a read that never sees the cancel flag, then sends a batch.
    auto t = WorkerThread::start([unblock, late_send, in = std::move(in)]() mutable {
      unblock.wait();
      late_send->store(static_cast<int>(in.messages.try_send(LoadMsg{load_msg::End{}})));
    });
    return WorkerStart{t.has_value(), std::move(t)};
  };
  // Were the release to wait for the worker, this scope would never end: the
  // worker is released only below.
  { TabDocument tab = new_tab_document(ctx, "/nonexistent/x.csv"); }
  // Reaching this line with -1 still stored shows that the release returned while the worker was
  // blocked.
  EXPECT_EQ(late_send->load(), -1) << "the worker is still stuck";
  stuck->set_value();
  // The worker writes late_send as its last act, so the value is final only after this wait.
  wait_for_reaped_workers();
  EXPECT_EQ(late_send->load(), static_cast<int>(SendStatus::Closed));
}

// A closed tab: its worker is told to stop before the call returns; the
// rest of the release (closing its channels) happens on the drop thread.
TEST(TabDocument, ABackgroundReleaseCancelsAtOnceAndClosesTheChannelsLater) {
  PumpHarness h;
  TabContext ctx = h.context();
  // Holds the worker back until the release call has returned; a cancel flag it then finds set was
  // set before that return.
  auto go = std::make_shared<std::promise<void>>();
  std::shared_future<void> started = go->get_future().share();
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  auto late_send = std::make_shared<std::atomic<int>>(-1);
  ctx.start_worker = [started, cancelled, late_send](LoadWorkerInputs in) {
    auto t = WorkerThread::start([started, cancelled, late_send, in = std::move(in)]() mutable {
      started.wait();
      cancelled->store(in.cancel->load());
      // The drop thread may close the channel at any later moment, so the worker keeps trying
      // until the send reports Closed. If the channel stayed open, the test would hang here.
      while (in.messages.try_send(LoadMsg{load_msg::End{}}) != SendStatus::Closed)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      late_send->store(static_cast<int>(SendStatus::Closed));
    });
    return WorkerStart{t.has_value(), std::move(t)};
  };
  release_tab_in_background(new_tab_document(ctx, "/nonexistent/x.csv"));
  go->set_value();
  // Drops are waited for first: the release on the drop thread is what gives the worker to the
  // reaper, which could otherwise have nothing to wait for yet.
  wait_for_background_drops();
  wait_for_reaped_workers();
  EXPECT_TRUE(cancelled->load());
  EXPECT_EQ(late_send->load(), static_cast<int>(SendStatus::Closed));
}

TEST(TabDocument, ReleaseEndsAWorkerWaitingForADecision) {
  PumpHarness h;
  TabContext ctx = h.context();
  auto seen = std::make_shared<std::atomic<int>>(-1);
  ctx.start_worker = [seen](LoadWorkerInputs in) {
    auto t = WorkerThread::start([seen, in = std::move(in)]() mutable {
      std::optional<ParseDecision> d = in.decisions.recv();
      // 99 stands for a channel that closed without an answer, which tells a plain close apart
      // from the Cancel the release has to send.
      seen->store(d ? static_cast<int>(*d) : 99);
    });
    return WorkerStart{t.has_value(), std::move(t)};
  };
  { TabDocument tab = new_tab_document(ctx, "/nonexistent/x.csv"); }
  wait_for_reaped_workers();
  EXPECT_EQ(seen->load(), static_cast<int>(ParseDecision::Cancel));
}

TEST(TabDocument, AWorkerThatCannotStartLeavesOnlyThisTabFailed) {
  PumpHarness h;
  TabContext ctx = h.context();
  // A default WorkerStart carries no started thread, which is how a failed start is reported.
  ctx.start_worker = [](LoadWorkerInputs) { return WorkerStart{}; };
  TabDocument tab = new_tab_document(ctx, "/nonexistent/x.csv");
  EXPECT_TRUE(is_failed(tab.load_status));
  EXPECT_FALSE(tab.load_link.has_value());
}

// Pumps a tab loading a real file until the load ends, or for 30 s.
void pump_until_loaded(TabDocument& tab) {
  // Running out of time raises no failure here; callers have to assert is_done themselves.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (is_loading(tab.load_status) && std::chrono::steady_clock::now() < deadline) {
    pump_tab_jobs(tab);
    std::this_thread::sleep_for(1ms);
  }
}

// Closes a tab that ran real jobs and waits for them all: a width scan the
// end of the load started may still run, and must not outlive the test.
void close_and_wait_for_jobs(TabDocument tab) {
  // The tab goes first, then the drop that releases it, then its worker, and last the jobs it
  // started.
  release_tab_in_background(std::move(tab));
  wait_for_background_drops();
  wait_for_reaped_workers();
  wait_for_thread_jobs();
}

TEST(TabDocument, ARealFileLoadsThroughTheWorkerIntoTheTab) {
  const std::string file = ::testing::TempDir() + "/velmora_tab_real.csv";
  {
    // The inner scope closes the stream, so the whole file is written before the load begins.
    std::ofstream out(file);
    out << "name,qty\n";
    for (int i = 0; i < 500; ++i)
      out << "n" << i << "," << i << "\n";
  }
  TabContext ctx;  // real clock, threads and worker
  TabDocument tab = new_tab_document(ctx, file);
  pump_until_loaded(tab);
  ASSERT_TRUE(is_done(tab.load_status));
  EXPECT_EQ(tab.buffer.names, (std::vector<std::string>{"name", "qty"}));
  EXPECT_EQ(tab.buffer.row_count(), 500u);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(500));
  EXPECT_FALSE(tab.load_link.has_value());
  close_and_wait_for_jobs(std::move(tab));
  std::remove(file.c_str());
}

// Int64 chunks are stored narrow where a batch's values fit 32 bits: a batch
// after the first that holds values past them gives the column chunks of
// both widths, and every value reads back as written.
TEST(TabDocument, ALaterBatchBeyondInt32LoadsEveryValueExactly) {
  const std::string file = ::testing::TempDir() + "/velmora_tab_wide_ints.csv";
  constexpr int kRows = 120'000;  // about 1.5 MiB: batches after the 256 KiB first one
  constexpr int kBig = 100'000;   // the row from which values pass int32, and a null
  // 3'000'000'000 is above the int32 maximum of 2'147'483'647, and -2'147'483'649 is one below its
  // minimum. The int64 limits follow, to catch values that pass through a narrower type or a
  // double.
  auto value_of = [](int i) -> std::optional<std::int64_t> {
    if (i == kBig) return 3'000'000'000;
    if (i == kBig + 1) return -2'147'483'649;
    if (i == kBig + 2) return std::nullopt;
    if (i == kBig + 3) return std::numeric_limits<std::int64_t>::min();
    if (i == kBig + 4) return std::numeric_limits<std::int64_t>::max();
    // Signs alternate and the size stays small: row 3 gives -51, and the last row, 119'999, gives
    // -2'039'983, so only rows near kBig need 64 bits.
    return (i % 2 ? -1 : 1) * std::int64_t{i} * 17;
  };
  {
    std::ofstream out(file);
    out << "name,v\n";
    for (int i = 0; i < kRows; ++i) {
      const std::optional<std::int64_t> v = value_of(i);
      // A null is written as an empty cell.
      out << "n" << i << "," << (v ? std::to_string(*v) : "") << "\n";
    }
  }
  TabContext ctx;  // real clock, threads and worker
  TabDocument tab = new_tab_document(ctx, file);
  pump_until_loaded(tab);
  ASSERT_TRUE(is_done(tab.load_status));
  ASSERT_EQ(tab.buffer.row_count(), static_cast<std::size_t>(kRows));
  const frame::Column& v = tab.buffer.frame->column(1);
  ASSERT_EQ(v.type(), frame::DataType::Int64);
  // Counts the chunks stored in 32 bits; the column must have some, but not only those.
  std::size_t narrow = 0;
  for (const frame::ChunkPtr& c : v.chunks())
    narrow += c->narrow_ints();
  EXPECT_GT(narrow, 0u) << "the first batch fits 32 bits";
  EXPECT_LT(narrow, v.chunk_count()) << "the batch from row " << kBig << " does not";
  int wrong = 0;
  for (int i = 0; i < kRows; ++i) {
    const std::optional<std::int64_t> want = value_of(i);
    const frame::Value got = v.value(static_cast<std::size_t>(i));
    // A wanted value must match exactly, and a wanted null must read back as null.
    if (want ? got != frame::Value(*want) : !frame::is_null(got)) {
      // Only the first five mismatches are printed, while all are counted, so a broken load does
      // not flood the log.
      if (++wrong <= 5) ADD_FAILURE() << "row " << i << ": " << frame::display_text(got);
    }
  }
  EXPECT_EQ(wrong, 0);
  ASSERT_TRUE(tab.buffer.ranges[1].has_value());
  EXPECT_EQ(tab.buffer.ranges[1]->min,
            static_cast<double>(std::numeric_limits<std::int64_t>::min()));
  // The int64 maximum has no exact double and rounds up to 2^63, so the expected value goes
  // through the same cast.
  EXPECT_EQ(tab.buffer.ranges[1]->max,
            static_cast<double>(std::numeric_limits<std::int64_t>::max()));
  close_and_wait_for_jobs(std::move(tab));
  std::remove(file.c_str());
}

// A Done tab grouped by "k", computed through the pump.
TabDocument grouped_done_tab(PumpHarness& h) {
  TabDocument tab = h.open_with_names();
  h.chunk(testing::kv_chunk({"a", "b", "a", "b"}, {1, 2, 3, 4}));
  h.end();
  // The load has to finish before the grouping is set, so that the grouping is computed over all
  // four rows.
  h.settle(tab);
  tab.view.group_by = {view::GroupKey{0, true}};
  // The view was edited directly, so the flag that makes the pump recompute is set by hand.
  tab.grid.view_changed = true;
  h.settle(tab);
  return tab;
}

TEST(TabDocument, ADuplicateOfAGroupedTabShowsItsLayoutAtOnceWithoutJobs) {
  PumpHarness h;
  TabDocument source = grouped_done_tab(h);
  // Set only to show that a copy does not take over the selection.
  source.grid.selection = grid::CellRect{0, 0, 1, 1};
  ASSERT_EQ(source.applied_generation, 1u);

  TabDocument copy = duplicate_or_placeholder(h.context(), source);
  EXPECT_EQ(copy.tab_id, source.tab_id + 1) << "from the same counter";
  EXPECT_TRUE(is_done(copy.load_status));
  EXPECT_FALSE(copy.load_link.has_value());
  EXPECT_EQ(copy.display_rows.get(), source.display_rows.get()) << "shared until a recompute";
  EXPECT_EQ(copy.group_headers.get(), source.group_headers.get()) << "shared";
  EXPECT_FALSE(copy.grid.selection.has_value());
  EXPECT_TRUE(copy.compute_slot.empty());
  // Equal generations mean no result is awaited, so pumping the copy has no reason to start a job.
  EXPECT_EQ(copy.compute_generation, copy.applied_generation);
  EXPECT_TRUE(copy.grouped_layout.offsets.empty());

  // Taken before the first pump of the copy; the layout must be built in that pump without a
  // spawn.
  const int spawned = h.spawner.spawned;
  pump_tab_jobs(copy);
  EXPECT_EQ(copy.grouped_layout, source.grouped_layout) << "built on its first frame";
  EXPECT_EQ(h.spawner.spawned, spawned);

  copy.view.sorts = {view::SortKey{1, view::SortDir::Desc, true}};
  copy.grid.view_changed = true;
  // The first pump starts the job, run_all runs it, and the second pump applies its result.
  pump_tab_jobs(copy);
  h.spawner.run_all();
  pump_tab_jobs(copy);
  EXPECT_NE(copy.display_rows.get(), source.display_rows.get());
  EXPECT_EQ(testing::rows_of(source), (std::vector<std::uint32_t>{0, 2, 1, 3}));
  // The copy is still grouped: rows 3 and 1 of "b" (values 4, 2), then 2 and 0 of "a" (3, 1). A
  // plain descending sort would give 3, 2, 1, 0.
  EXPECT_EQ(testing::rows_of(copy), (std::vector<std::uint32_t>{3, 1, 2, 0}));
}

TEST(TabDocument, APlaceholderWaitsForItsSourceThenBecomesItsCopyOrFails) {
  PumpHarness h;
  std::vector<TabDocument> tabs;
  tabs.push_back(h.open_with_names());
  // The source has its names but no end of load, so this yields a placeholder and not a copy.
  tabs.push_back(duplicate_or_placeholder(h.context(), tabs[0]));
  const std::uint64_t placeholder_id = tabs[1].tab_id;
  ASSERT_TRUE(tabs[1].pending_duplicate.has_value());
  EXPECT_TRUE(is_loading(tabs[1].load_status));
  EXPECT_EQ(tabs[1].title, tabs[0].title);

  finish_waiting_duplicates(h.context(), tabs);
  EXPECT_TRUE(tabs[1].pending_duplicate.has_value()) << "the source still loads";

  h.chunk(testing::rows_chunk(3));
  h.end();
  pump_tab_jobs(tabs[0]);
  finish_waiting_duplicates(h.context(), tabs);
  EXPECT_FALSE(tabs[1].pending_duplicate.has_value());
  // The placeholder turns into the copy in place and keeps its id, so whatever refers to the tab
  // by id still finds it.
  EXPECT_EQ(tabs[1].tab_id, placeholder_id);
  EXPECT_TRUE(is_done(tabs[1].load_status));
  EXPECT_EQ(tabs[1].buffer.row_count(), 3u);

  // The source is a temporary that never enters tabs, so the search for it fails and the
  // placeholder turns into a failed tab.
  tabs.push_back(duplicate_or_placeholder(h.context(), h.open()));  // source never kept
  finish_waiting_duplicates(h.context(), tabs);
  ASSERT_TRUE(is_failed(tabs[2].load_status));
  EXPECT_EQ(std::get<load_status::Failed>(tabs[2].load_status).text, kSourceClosedText);
}

TEST(TabDocument, TheAutoTypingNoticeShowsForSixSeconds) {
  PumpHarness h;
  std::vector<Nanos> repaints;
  TabContext ctx = h.context();
  ctx.repaint = RepaintHandle([&](Nanos d) { repaints.push_back(d); });
  TabDocument tab = h.open();
  EXPECT_FALSE(auto_type_notice_text(tab, ctx));

  tab.auto_typed_columns = {"a"};
  tab.auto_type_notice_at = h.clock.now();
  h.clock.advance(5900ms);
  EXPECT_EQ(auto_type_notice_text(tab, ctx), "1 column auto-typed");
  // One request in all: the earlier call had no notice to show and asked for no repaint.
  ASSERT_EQ(repaints.size(), 1u);
  // 6000 ms less the 5900 ms gone by, so the repaint falls when the notice has to vanish.
  EXPECT_EQ(repaints[0], 100ms);
  tab.auto_typed_columns = {"a", "b", "c"};
  EXPECT_EQ(auto_type_notice_text(tab, ctx), "3 columns auto-typed");
  tab.auto_type_format_label = "1,5";
  EXPECT_EQ(auto_type_notice_text(tab, ctx), "3 columns read as 1,5");
  // Now exactly 6 s have passed; the end of the period is exclusive, so the notice is gone.
  h.clock.advance(100ms);
  EXPECT_FALSE(auto_type_notice_text(tab, ctx));
}

TEST(TabDocument, ExpandingARowOpensItsGroupAndEveryParent) {
  PumpHarness h;
  TabDocument tab = h.open();
  // A (0..3) > A1 (0..2), A2 (2..3); B (3..5) > B1 (3..5)
  tab.group_headers = std::make_shared<const std::vector<compute::GroupHeader>>(
      std::vector<compute::GroupHeader>{{"A", 0, 3, compute::kNoParent, 0},
                                        {"A1", 0, 2, 0, 1},
                                        {"A2", 2, 3, 0, 1},
                                        {"B", 3, 5, compute::kNoParent, 0},
                                        {"B1", 3, 5, 3, 1}});
  // Entries are full paths from the top group down, so "A2" is listed under "A".
  tab.view.collapsed = {{"A"}, {"A", "A2"}, {"B"}};
  // Ranges are half open: row 2 is past the end of A1 (0..2) and the first of A2 (2..3). A and A2
  // open, and B stays collapsed.
  expand_groups_containing_row(tab, 2);
  EXPECT_EQ(tab.view.collapsed, (view::CollapsedSet{{"B"}}));
  EXPECT_TRUE(tab.grid.layout_changed);

  TabDocument flat = h.open();
  flat.view.collapsed = {{"A"}};
  // Without group headers no group contains the row, so the collapsed set is kept and no new
  // layout is asked for.
  expand_groups_containing_row(flat, 0);
  EXPECT_EQ(flat.view.collapsed.size(), 1u);
  EXPECT_FALSE(flat.grid.layout_changed);
}

}  // namespace
}  // namespace velmora::engine

// Opening, closing and duplicating tabs: the recent list, the watch counts,
// the split view, and duplicates that wait for their source.

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "app_model/tabs.hpp"
#include "engine/pump.hpp"
#include "watch/path_key.hpp"

namespace velmora::app {
namespace {

using namespace std::chrono_literals;
using testing::app_with_tabs;
using testing::attach_watch;
using testing::fake_tab;
using Kind = watch::WatchCommand::Kind;
using Commands = std::vector<std::pair<Kind, std::string>>;

// Turns the paths into plain strings so that whole lists can be compared exactly and are readable
// when a check fails.
std::vector<std::string> recent_texts(const session::Prefs& p) {
  std::vector<std::string> out;
  for (const auto& r : p.recent)
    out.push_back(r.string());
  return out;
}

// Eleven pushes into a list of ten drop exactly one entry, the oldest, and leave f10 in front and
// f1 at the end.
TEST(RecentFiles, KeepsTenDistinctPathsMostRecentFirst) {
  session::Prefs p;
  for (int i = 0; i < 11; ++i)
    push_recent(p, "/d/f" + std::to_string(i) + ".csv");
  ASSERT_EQ(p.recent.size(), 10u);
  EXPECT_EQ(p.recent.front(), "/d/f10.csv");
  EXPECT_EQ(p.recent.back(), "/d/f1.csv") << "the oldest (f0) is gone";

  // Entries are matched as paths, not as text, so this push moves f5 from the sixth place to the
  // front. The size stays at ten and f10 slides to second place.
  push_recent(p, "/d//f5.csv");  // the same file, written with a doubled separator
  ASSERT_EQ(p.recent.size(), 10u);
  EXPECT_EQ(p.recent.front(), "/d//f5.csv");
  EXPECT_EQ(std::count_if(p.recent.begin(), p.recent.end(),
                          [](const auto& r) { return watch::same_path(r, "/d/f5.csv"); }),
            1);
  EXPECT_EQ(p.recent[1], "/d/f10.csv");
}

// The path does not exist, and the tab, the watch and the recent entry are expected all the same:
// none of them depends on the load succeeding.
TEST(OpenPathInTab, AppendsWatchesRemembersAndShowsTheTabAlone) {
  AppState app = app_with_tabs(3);
  auto ends = attach_watch(app);
  app.split = SplitView{true, 1, {0, 2}, 0.3f};

  // The result is not the new tab's index: the first tab opened here sits at index 3 while the
  // call returns 4.
  EXPECT_EQ(open_path_in_tab(app, "/nonexistent/x.csv"), 4u);
  EXPECT_EQ(open_path_in_tab(app, "/nonexistent/x.csv"), 5u) << "the same path opens twice";
  EXPECT_EQ(app.tabs[3].path, "/nonexistent/x.csv");
  EXPECT_NE(app.tabs[3].tab_id, app.tabs[4].tab_id);
  EXPECT_FALSE(app.split.is_split);
  EXPECT_EQ(app.split.panes[0], 4u);
  EXPECT_FLOAT_EQ(app.split.ratio, 0.3f) << "kept for the next split";
  EXPECT_EQ(recent_texts(app.prefs), (std::vector<std::string>{"/nonexistent/x.csv"}));
  // Two opens send two Watch commands but leave one recent entry. Watches go by tab, so each of
  // the two tabs can later send its own Unwatch when it closes.
  EXPECT_EQ(ends.drain(),
            (Commands{{Kind::Watch, "/nonexistent/x.csv"}, {Kind::Watch, "/nonexistent/x.csv"}}));
}

// A relative path is resolved against the current directory, so a stored "rel/y.csv" would name
// another file after a start from elsewhere. The tab and the recent list must hold the same
// absolute form.
TEST(OpenPathInTab, KeepsTheAbsolutePathSoTheRecentMenuWorksFromAnyDirectory) {
  AppState app = app_with_tabs(0);
  open_path_in_tab(app, "rel/y.csv");
  ASSERT_EQ(app.prefs.recent.size(), 1u);
  EXPECT_TRUE(app.prefs.recent[0].is_absolute());
  EXPECT_EQ(app.prefs.recent[0], app.tabs[0].path);
}

TEST(OpenPathInTab, WorksWithoutAWatcherAndACancelledDialogOpensNothing) {
  AppState app = app_with_tabs(0);
  // No value means the dialog was cancelled. No watcher is attached in this test, so the open
  // below also has to manage without one to send to.
  open_dialog_result(app, std::nullopt);
  EXPECT_TRUE(app.tabs.empty());
  open_dialog_result(app, std::filesystem::path("/nonexistent/z.tsv"));
  EXPECT_EQ(app.tabs.size(), 1u);
}

// A named pipe must not hang the load (nor the window on close): it ends as a
// failed tab right away, like any file that is not a regular file.
TEST(OpenPathInTab, ANamedPipeFailsInsteadOfBlocking) {
  testing::TempDir dir("fifo");
  const auto fifo = dir.path / "pipe.csv";
  // The pipe gets no writer. Opening a named pipe for reading normally blocks until a writer
  // appears, which is the hang this test would run into.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  AppState app;  // real worker thread
  open_path_in_tab(app, fifo);
  // The reference points into the tabs container, so no tab may be added or removed until the last
  // use of it below.
  engine::TabDocument& tab = app.tabs[0];
  // The limit turns a load that hangs into a failed check instead of an endless loop. A steady
  // clock is used because changes to the system time do not move it.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (engine::is_loading(tab.load_status) && std::chrono::steady_clock::now() < deadline) {
    engine::pump_tab_jobs(tab);
    std::this_thread::sleep_for(1ms);
  }
  // Must hold before the next line: std::get throws if the status is any other alternative.
  ASSERT_TRUE(engine::is_failed(tab.load_status));
  EXPECT_NE(std::get<engine::load_status::Failed>(tab.load_status).text.find("not a regular file"),
            std::string::npos);
  EXPECT_EQ(app.prefs.recent.size(), 1u) << "stays in the recent list";
  close_tab(app, 0);
}

TEST(CloseTab, UnwatchesItsPathAndForgetsItsBufferedWatchEvent) {
  AppState app = app_with_tabs(2);
  auto ends = attach_watch(app);
  app.tabs.push_back(fake_tab(""));  // a tab without a file
  // Buffered events are keyed by tab id, not by index, so the entry of a tab that stays open
  // remains right when the tabs before it close.
  app.watch_events_while_loading[app.tabs[0].tab_id] = watch::ChangeKind::Deleted;
  app.watch_events_while_loading[app.tabs[1].tab_id] = watch::ChangeKind::Changed;

  close_tab(app, 0);
  // After the first close the list is [t1, pathless], so index 1 is the tab without a file. It has
  // nothing to unwatch, which is why just one Unwatch is expected below.
  close_tab(app, 1);  // the pathless one
  close_tab(app, 7);  // out of range
  EXPECT_EQ(ends.drain(), (Commands{{Kind::Unwatch, "/data/t0.csv"}}));
  ASSERT_EQ(app.tabs.size(), 1u);
  EXPECT_EQ(app.watch_events_while_loading.size(), 1u);
  EXPECT_TRUE(app.watch_events_while_loading.contains(app.tabs[0].tab_id));
}

// The copy lands at index 1, so the right pane's 2 becomes 3 and the left pane stays on the source
// at 0. Neither the focus nor the split changes; showing the copy is a separate step.
TEST(DuplicateTab, InsertsTheCopyAfterItsSourceAndShiftsThePanesAbove) {
  AppState app = app_with_tabs(3);
  auto ends = attach_watch(app);
  app.split = SplitView{true, 1, {0, 2}};
  const std::uint64_t source_id = app.tabs[0].tab_id;

  auto at = duplicate_tab(app, 0);
  ASSERT_EQ(at, 1u);
  ASSERT_EQ(app.tabs.size(), 4u);
  EXPECT_EQ(app.split.panes, (std::array<std::uint64_t, 2>{0, 3}));
  EXPECT_EQ(app.split.focused, 1) << "which tab becomes active is the caller's choice";
  EXPECT_EQ(app.tabs[0].tab_id, source_id);
  EXPECT_GT(app.tabs[1].tab_id, source_id) << "a new id";
  EXPECT_TRUE(engine::is_done(app.tabs[1].load_status)) << "a Done source is copied at once";
  EXPECT_FALSE(app.tabs[1].pending_duplicate.has_value());
  EXPECT_EQ(app.tabs[1].path, app.tabs[0].path);
  EXPECT_EQ(ends.drain(), (Commands{{Kind::Watch, "/data/t0.csv"}})) << "one watch per tab";

  // With four tabs, index 4 is one past the end: no value is returned and nothing is inserted.
  EXPECT_EQ(duplicate_tab(app, 4), std::nullopt);
  EXPECT_EQ(app.tabs.size(), 4u);
}

TEST(WaitingDuplicates, BecomeTheSourcesCopyInPlaceOnceItIsDone) {
  AppState app;
  app.tabs.push_back(fake_tab("/data/slow.csv", engine::load_status::Loading{}));
  app.tabs.push_back(fake_tab("/data/other.csv"));
  auto at = duplicate_tab(app, 0);
  ASSERT_EQ(at, 1u);
  // Taken only after duplicate_tab, since an insertion can move the tabs and would leave an
  // earlier reference dangling.
  engine::TabDocument& placeholder = app.tabs[1];
  const std::uint64_t id = placeholder.tab_id;
  ASSERT_TRUE(placeholder.pending_duplicate.has_value());
  // The placeholder remembers its source by id. An index would go wrong as soon as a tab before
  // the source closed or was inserted.
  EXPECT_EQ(placeholder.pending_duplicate->source_id, app.tabs[0].tab_id);
  EXPECT_TRUE(engine::is_loading(placeholder.load_status));
  EXPECT_EQ(placeholder.title, "slow.csv");

  finish_waiting_duplicates(app);
  EXPECT_TRUE(app.tabs[1].pending_duplicate.has_value()) << "the source still loads";
  // A parse error is neither done nor failed: the source can still become Done, so the duplicate
  // has to go on waiting.
  app.tabs[0].load_status = engine::load_status::ParseError{};
  finish_waiting_duplicates(app);
  EXPECT_TRUE(app.tabs[1].pending_duplicate.has_value()) << "waiting for a parse decision";

  app.tabs[0].load_status = engine::load_status::Done{};
  // The source gets its two rows only now, after the duplicate was made. A row count of 2 in the
  // copy therefore shows that the data is taken when the wait ends, not when the duplicate is
  // requested.
  app.tabs[0].buffer = testing::make_table({"a"}, {testing::text_col({"x", "y"})});
  finish_waiting_duplicates(app);
  ASSERT_EQ(app.tabs.size(), 3u);
  // The placeholder is filled in where it stands and keeps its id, so the tab count stays at three
  // and whatever refers to it by id still finds it.
  EXPECT_EQ(app.tabs[1].tab_id, id) << "pending references stay valid";
  EXPECT_TRUE(engine::is_done(app.tabs[1].load_status));
  EXPECT_FALSE(app.tabs[1].pending_duplicate.has_value());
  EXPECT_EQ(app.tabs[1].buffer.row_count(), 2u);
}

// A source that failed to load is as gone as a closed one: both say so.
TEST(WaitingDuplicates, FailWhenTheSourceClosesOrFailsToLoad) {
  AppState app;
  app.tabs.push_back(fake_tab("/data/a.csv", engine::load_status::Loading{}));
  app.tabs.push_back(fake_tab("/data/b.csv", engine::load_status::Loading{}));
  duplicate_tab(app, 0);  // [a, a', b]
  duplicate_tab(app, 2);  // [a, a', b, b']
  close_tab(app, 0);      // [a', b, b']
  // This leaves two different ends: the source of a' is no longer in the list, while the source of
  // b' is there but failed. Both placeholders must stop waiting, or they would show as loading for
  // good.
  app.tabs[1].load_status = engine::load_status::Failed{"cannot open"};

  finish_waiting_duplicates(app);
  // std::get throws unless the status is Failed, so the two assertions below have to come before
  // the first call.
  auto text = [&](std::size_t i) {
    return std::get<engine::load_status::Failed>(app.tabs[i].load_status).text;
  };
  ASSERT_TRUE(engine::is_failed(app.tabs[0].load_status));
  ASSERT_TRUE(engine::is_failed(app.tabs[2].load_status));
  EXPECT_EQ(text(0), "the source tab closed before duplicating finished");
  EXPECT_EQ(text(2), "the source tab closed before duplicating finished");
  EXPECT_FALSE(app.tabs[0].pending_duplicate.has_value());
  EXPECT_FALSE(app.tabs[2].pending_duplicate.has_value());
  EXPECT_EQ(app.tabs[0].path, "/data/a.csv") << "a failed tab keeps its path and can be closed";
}

}  // namespace
}  // namespace velmora::app

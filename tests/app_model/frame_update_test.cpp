// The per-frame update without a window: what the first frame opens, how
// tabs are driven and watcher events routed, the title, the update
// indicator, the rules bar following the rules, and the actions panels
// return. Tabs load through scripted workers the
// test feeds, on a clock the test moves.

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "app_model/frame_update.hpp"
#include "app_model/frame_update_steps.hpp"
#include "app_model/tabs.hpp"
#include "core/cancel.hpp"
#include "engine/pump_harness.hpp"
#include "session/session_file.hpp"
#include "watch/path_key.hpp"

namespace velmora::app {
namespace {

using namespace std::chrono_literals;
using engine::LoadMsg;
using engine::testing::CountingSpawner;
using engine::testing::FakeWorker;
using engine::testing::rows_chunk;
using testing::attach_watch;
using testing::fake_tab;
using testing::TempDir;
using Kind = watch::WatchCommand::Kind;
using Commands = std::vector<std::pair<Kind, std::string>>;
using IK = UpdateIndicator::Kind;

// Every tab built through its context gets a scripted worker, kept in start order.
class FrameUpdate : public ::testing::Test {
 protected:
  void SetUp() override { app_.tab_context = context(); }

  engine::TabContext context() {
    engine::TabContext ctx;
    ctx.clock = &clock_;
    ctx.spawner = &spawner_;
    ctx.start_worker = [this](engine::LoadWorkerInputs in) {
      auto w = std::make_shared<FakeWorker>();
      w->messages = std::move(in.messages);
      w->decisions = std::move(in.decisions);
      w->cancel = in.cancel;
      w->panicked = in.panicked;
      workers_.push_back(std::move(w));
      worker_paths_.push_back(in.path);
      return engine::WorkerStart{true, std::nullopt};
    };
    return ctx;
  }

  void send(std::size_t worker, LoadMsg m) {
    ASSERT_EQ(workers_.at(worker)->messages.try_send(std::move(m)), SendStatus::Sent);
  }
  // Column names, three rows, the end: Done after two frames (the names
  // end their frame's drain).
  void load_whole(std::size_t worker) {
    send(worker, engine::load_msg::ColumnNames{{"k", "v"}});
    send(worker, engine::load_msg::Chunk{rows_chunk(3)});
    send(worker, engine::load_msg::End{});
  }
  std::filesystem::path make_file(const std::string& name) {
    auto p = dir_.path / name;
    std::ofstream(p) << "k,v\na,1\n";
    return p;
  }
  FrameOutput frame(FrameInput in = {}, const FrameHooks& hooks = {}) {
    return update_frame(app_, in, hooks);
  }

  TestClock clock_;
  CountingSpawner spawner_;
  std::vector<std::shared_ptr<FakeWorker>> workers_;
  std::vector<std::string> worker_paths_;
  TempDir dir_{"frame"};
  AppState app_;
};

session::SessionTab saved_tab(const std::filesystem::path& p) {
  session::SessionTab t;
  t.path = p.string();
  return t;
}

// Loads started before the window, one per command-line path: the first
// frame hands each to the tab its path opens, without reading the file
// again. A file the restored session shows is read anew for the restored
// tab, since the command line opens a tab of its own for it.
TEST_F(FrameUpdate, LoadsStartedEarlyGoToTheTabsOfTheirPaths) {
  const auto a = make_file("a.csv");
  const auto b = make_file("b.csv");
  const std::filesystem::path missing = dir_.path / "missing.csv";
  session::Session s;
  s.tabs = {saved_tab(b)};
  app_.pending_session = s;
  app_.pending_open_paths = {a, missing, b, b};
  for (const auto& p : app_.pending_open_paths)
    app_.started_tabs.push_back(engine::new_tab_document(app_.tab_context, p));
  std::vector<std::uint64_t> ids;
  for (const auto& t : app_.started_tabs)
    ids.push_back(t.tab_id);
  // Read before the first frame: a's rows, and the early open of a missing file failing.
  send(0, engine::load_msg::ColumnNames{{"k", "v"}});
  send(0, engine::load_msg::Chunk{rows_chunk(3)});
  send(1, engine::load_msg::Failed{"No such file or directory"});

  frame();
  EXPECT_EQ(workers_.size(), 5u) << "only the restored tab reads its file after the window";
  ASSERT_EQ(app_.tabs.size(), 5u);
  EXPECT_EQ(app_.tabs[0].path, b);
  EXPECT_EQ(std::find(ids.begin(), ids.end(), app_.tabs[0].tab_id), ids.end());
  EXPECT_EQ(app_.tabs[1].tab_id, ids[0]);
  EXPECT_EQ(app_.tabs[1].buffer.names, (std::vector<std::string>{"k", "v"}));
  EXPECT_EQ(app_.tabs[1].buffer.row_count(), 3u)
      << "no view waits for a's names: its rows read early are in the first frame";
  EXPECT_EQ(app_.tabs[2].tab_id, ids[1]);
  ASSERT_TRUE(engine::is_failed(app_.tabs[2].load_status));
  EXPECT_EQ(std::get<engine::load_status::Failed>(app_.tabs[2].load_status).text,
            "No such file or directory");
  EXPECT_EQ(app_.tabs[3].tab_id, ids[2]);
  EXPECT_EQ(app_.tabs[4].tab_id, ids[3]);
  EXPECT_TRUE(app_.started_tabs.empty());
  for (std::size_t w : {0u, 2u, 3u})
    EXPECT_FALSE(is_cancelled(workers_[w]->cancel)) << "early load " << w << " is in use";
  EXPECT_EQ(app_.pending_views.size(), 1u);
  EXPECT_EQ(app_.pending_views[0].tab_id, app_.tabs[0].tab_id);
}

// Entries: a regular file, a missing file, a directory, a link to a regular
// file, a regular file. Each row names the saved active position and the
// tab index that becomes active (none: the split view is left alone).
TEST_F(FrameUpdate, SessionRestoreOpensRegularFilesAndCountsSkippedEntriesForActive) {
  struct Case {
    std::uint64_t active;
    std::optional<std::uint64_t> shown;
  };
  const Case cases[] = {{0, 0}, {1, std::nullopt}, {2, std::nullopt}, {3, 1}, {4, 2}, {9, {}}};
  const auto a = make_file("a.csv");
  const auto c = make_file("c.csv");
  std::filesystem::create_directory(dir_.path / "dir.csv");
  std::filesystem::create_symlink(a, dir_.path / "link.csv");

  for (const Case& k : cases) {
    SCOPED_TRACE(k.active);
    app_ = AppState{};
    app_.tab_context = context();
    auto ends = attach_watch(app_);
    const SplitView before{true, 1, {7, 8}, 0.4f};
    app_.split = before;
    session::Session s;
    s.tabs = {saved_tab(a), saved_tab(dir_.path / "gone.csv"), saved_tab(dir_.path / "dir.csv"),
              saved_tab(dir_.path / "link.csv"), saved_tab(c)};
    s.active = k.active;
    app_.pending_session = s;

    restore_session(app_);

    EXPECT_FALSE(app_.pending_session);
    ASSERT_EQ(app_.tabs.size(), 3u);
    EXPECT_EQ(app_.tabs[0].path, a);
    EXPECT_EQ(app_.tabs[1].path, dir_.path / "link.csv");
    EXPECT_EQ(app_.tabs[2].path, c);
    ASSERT_EQ(app_.pending_views.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(app_.pending_views[i].tab_id, app_.tabs[i].tab_id);
    EXPECT_EQ(app_.pending_views[1].view.path, (dir_.path / "link.csv").string());
    EXPECT_EQ(ends.drain(), (Commands{{Kind::Watch, a.string()},
                                      {Kind::Watch, (dir_.path / "link.csv").string()},
                                      {Kind::Watch, c.string()}}));
    EXPECT_TRUE(app_.prefs.recent.empty()) << "a restore is not a user's open";
    if (k.shown) {
      EXPECT_EQ(app_.split, (SplitView{false, 1, {*k.shown, 8}, 0.4f}));
    } else {
      EXPECT_EQ(app_.split, before);
    }
  }
}

TEST_F(FrameUpdate, FirstFrameOpensSessionThenCommandLineAndLaterFramesOpenNothingMore) {
  const auto a = make_file("a.csv");
  session::Session s;
  s.tabs = {saved_tab(a)};
  app_.pending_session = s;
  app_.pending_open_paths = {"/nonexistent/x.csv", "/nonexistent/x.csv"};

  FrameOutput out = frame();
  ASSERT_EQ(app_.tabs.size(), 3u);
  EXPECT_EQ(app_.tabs[0].path, a);
  EXPECT_EQ(app_.tabs[1].path, "/nonexistent/x.csv");
  EXPECT_EQ(app_.tabs[2].path, "/nonexistent/x.csv") << "the same path opens twice";
  EXPECT_EQ(app_.prefs.recent.size(), 1u);
  EXPECT_EQ(active_tab_index(app_.split, 3), 2u) << "the last opened path is shown";
  EXPECT_TRUE(app_.pending_open_paths.empty());
  EXPECT_TRUE(out.repaint_now) << "tabs are loading";

  frame();
  EXPECT_EQ(app_.tabs.size(), 3u);
  EXPECT_EQ(workers_.size(), 3u);
}

// Every command-line path opens a tab through open_path_in_tab, also one the
// restored session already shows (written another way here) and one named
// twice; the last one opened is shown.
TEST_F(FrameUpdate, ACommandLinePathTheSessionRestoresOpensATabOfItsOwn) {
  const auto a = make_file("a.csv");
  const auto b = make_file("b.csv");
  session::Session s;
  s.tabs = {saved_tab(a)};
  app_.pending_session = s;
  app_.pending_open_paths = {b, dir_.path.string() + "//a.csv", b};

  frame();
  ASSERT_EQ(app_.tabs.size(), 4u);
  EXPECT_EQ(app_.tabs[0].path, a);
  EXPECT_EQ(app_.tabs[1].path, b);
  EXPECT_TRUE(watch::same_path(app_.tabs[2].path, a));
  EXPECT_NE(app_.tabs[2].tab_id, app_.tabs[0].tab_id);
  EXPECT_EQ(app_.tabs[3].path, b);
  EXPECT_EQ(workers_.size(), 4u);
  EXPECT_EQ(app_.prefs.recent.size(), 2u);
  EXPECT_EQ(active_tab_index(app_.split, 4), 3u) << "the last path named is shown";
  EXPECT_EQ(app_.pending_views.size(), 1u) << "only the restored tab gets its saved view";

  app_ = AppState{};
  app_.tab_context = context();
  app_.pending_session = s;
  app_.pending_open_paths = {b, a};
  frame();
  ASSERT_EQ(app_.tabs.size(), 3u);
  EXPECT_EQ(app_.tabs[2].path, a);
  EXPECT_EQ(active_tab_index(app_.split, 3), 2u) << "the new tab of a is shown, not the restored";
}

TEST_F(FrameUpdate, DroppedFilesWithAPathOpenOnceAndNotAgainOnARerun) {
  FrameInput in;
  in.dropped = {std::filesystem::path("/nonexistent/d1.csv"), std::nullopt,
                std::filesystem::path("/nonexistent/d2.csv")};
  frame(in);
  ASSERT_EQ(app_.tabs.size(), 2u);
  EXPECT_EQ(app_.tabs[0].path, "/nonexistent/d1.csv");
  EXPECT_EQ(app_.tabs[1].path, "/nonexistent/d2.csv");

  in.rerun = true;  // the same frame again after a discard
  frame(in);
  EXPECT_EQ(app_.tabs.size(), 2u);
}

TEST_F(FrameUpdate, PumpsEveryTabAndHidesTheRaggedNoticeOnlyWhenAskedTo) {
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide);
    app_ = AppState{};
    app_.tab_context = context();
    app_.prefs.hide_ragged_row_notice = hide;
    workers_.clear();
    open_path_in_tab(app_, "/nonexistent/ragged.csv");
    open_path_in_tab(app_, "/nonexistent/plain.csv");

    send(0, engine::load_msg::ColumnNames{{"k", "v"}});
    send(0, engine::load_msg::Chunk{rows_chunk(3)});
    send(0, engine::load_msg::ExtraColumns{engine::RaggedRows{{"extra_1"}, {2}}});
    send(0, engine::load_msg::End{});
    load_whole(1);
    frame();
    FrameOutput out = frame();

    ASSERT_TRUE(engine::is_done(app_.tabs[0].load_status));
    ASSERT_TRUE(engine::is_done(app_.tabs[1].load_status));
    EXPECT_EQ(app_.tabs[0].grid.ragged_notice_pending, !hide);
    EXPECT_FALSE(app_.tabs[1].grid.ragged_notice_pending);
    EXPECT_FALSE(out.repaint_now) << "nothing loads any more";

    frame();
    EXPECT_EQ(app_.tabs[0].grid.ragged_notice_pending, !hide)
        << "a notice left up stays until the user answers it";
  }
}

TEST_F(FrameUpdate, ContinuousFramesOnlyWhileATabReadsItsFile) {
  open_path_in_tab(app_, "/nonexistent/a.csv");
  open_path_in_tab(app_, "/nonexistent/b.csv");
  EXPECT_TRUE(frame().repaint_now);

  load_whole(0);
  send(1, engine::load_msg::ColumnNames{{"k"}});
  send(1, engine::load_msg::ParseError{engine::ParseErrorInfo{"bad", {}, {}, "bad"}});
  frame();
  FrameOutput out = frame();
  ASSERT_TRUE(std::holds_alternative<engine::load_status::ParseError>(app_.tabs[1].load_status));
  EXPECT_FALSE(out.repaint_now) << "a tab waiting for a decision needs no frames";
}

TEST_F(FrameUpdate, RestoredViewWaitsForColumnNamesThenItsScrollIsQueued) {
  const auto a = make_file("a.csv");
  session::Session s;
  s.tabs = {saved_tab(a)};
  s.tabs[0].viewport_top_row = 2;
  app_.pending_session = s;

  frame();
  EXPECT_EQ(app_.pending_views.size(), 1u) << "no column names yet";
  EXPECT_TRUE(app_.pending_scrolls.empty());

  send(0, engine::load_msg::ColumnNames{{"k", "v"}});
  frame();
  EXPECT_TRUE(app_.pending_views.empty());
  ASSERT_EQ(app_.pending_scrolls.size(), 1u);
  EXPECT_EQ(app_.pending_scrolls[0].tab_id, app_.tabs[0].tab_id);
  EXPECT_EQ(app_.pending_scrolls[0].target_row, 2u);

  close_tab(app_, 0);
  frame();
  EXPECT_TRUE(app_.pending_scrolls.empty()) << "the scroll of a closed tab is dropped";
}

// The names end their frame's drain even with rows behind them, so the
// restored view is in place before the first chunk: a grouped view groups
// the rows as they come.
TEST_F(FrameUpdate, ARestoredGroupedViewMeetsTheFirstChunkAndGroupsItAsItLoads) {
  const auto a = make_file("a.csv");
  session::Session s;
  s.tabs = {saved_tab(a)};
  s.tabs[0].group_by = {session::SessionGroup{session::ColRef{"k", 0}, true}};
  app_.pending_session = s;
  frame();
  send(0, engine::load_msg::ColumnNames{{"k", "v"}});
  send(0, engine::load_msg::Chunk{rows_chunk(3)});

  frame();
  const engine::TabDocument& tab = app_.tabs[0];
  EXPECT_TRUE(app_.pending_views.empty());
  ASSERT_EQ(tab.view.group_by.size(), 1u);
  EXPECT_EQ(tab.buffer.row_count(), 0u) << "the chunk waits for the next frame";

  frame();
  EXPECT_EQ(tab.buffer.row_count(), 3u);
  EXPECT_TRUE(tab.pending_layout) << "grouped incrementally while loading";
}

TEST_F(FrameUpdate, WatchEventsReachEveryTabOfTheFileAndWaitWhileItLoads) {
  app_.tabs.push_back(fake_tab("/d/x.csv"));                                    // Done
  app_.tabs.push_back(fake_tab("/d/x.csv", engine::load_status::Failed{"e"}));  // Failed
  app_.tabs.push_back(fake_tab("/d/x.csv", engine::load_status::Loading{}));
  app_.tabs.push_back(fake_tab("/d/x.csv", engine::load_status::ParseError{}));
  app_.tabs.push_back(fake_tab("/d/y.csv"));
  app_.tabs.push_back(fake_tab(""));
  auto ends = attach_watch(app_);

  ASSERT_EQ(ends.events.try_send({watch::ChangeKind::Changed, "/d//x.csv"}), SendStatus::Sent);
  apply_watch_events(app_);
  EXPECT_EQ(app_.tabs[0].watch_banner, grid::WatchBanner::Changed);
  EXPECT_EQ(app_.tabs[1].watch_banner, grid::WatchBanner::Changed);
  EXPECT_EQ(app_.tabs[2].watch_banner, grid::WatchBanner::None);
  EXPECT_EQ(app_.tabs[3].watch_banner, grid::WatchBanner::None);
  EXPECT_EQ(app_.tabs[4].watch_banner, grid::WatchBanner::None);
  EXPECT_EQ(app_.watch_events_while_loading.size(), 2u);

  // A change then a delete while loading: only the delete shows.
  ASSERT_EQ(ends.events.try_send({watch::ChangeKind::Deleted, "/d/x.csv"}), SendStatus::Sent);
  apply_watch_events(app_);
  EXPECT_EQ(app_.tabs[0].watch_banner, grid::WatchBanner::Deleted);
  app_.tabs[2].load_status = engine::load_status::Done{};
  const std::uint64_t paused_id = app_.tabs[3].tab_id;
  apply_watch_events(app_);  // no event: only the kept ones
  EXPECT_EQ(app_.tabs[2].watch_banner, grid::WatchBanner::Deleted);
  EXPECT_EQ(app_.tabs[3].watch_banner, grid::WatchBanner::None);
  ASSERT_EQ(app_.watch_events_while_loading.size(), 1u);
  EXPECT_TRUE(app_.watch_events_while_loading.count(paused_id));

  app_.tabs.erase(app_.tabs.begin() + 3);  // gone without close_tab (replaced in place)
  apply_watch_events(app_);
  EXPECT_TRUE(app_.watch_events_while_loading.empty()) << "an entry of a gone tab is dropped";
}

// A Reload that could not read the file says so until the watcher reports
// something newer: the file gone (no Reload offered), or back (Reload, and no
// word of the old reason); also for an event kept while the tab loaded.
TEST_F(FrameUpdate, AWatchEventReplacesTheFailedReloadsBanner) {
  struct Case {
    const char* name;
    watch::ChangeKind change;
    bool loading;  // the event waits for the end of a load
    const char* text;
    bool reload;
  };
  const Case cases[] = {
      {"deleted", watch::ChangeKind::Deleted, false, "was deleted", false},
      {"changed", watch::ChangeKind::Changed, false, "changed on disk", true},
      {"changed while loading", watch::ChangeKind::Changed, true, "changed on disk", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_.tabs.clear();
    const engine::LoadStatus status = c.loading ? engine::LoadStatus{engine::load_status::Loading{}}
                                                : engine::LoadStatus{engine::load_status::Done{}};
    app_.tabs.push_back(fake_tab("/d/x.csv", status));
    app_.tabs[0].reload_failure = "No such file or directory";
    auto ends = attach_watch(app_);
    ASSERT_EQ(ends.events.try_send({c.change, "/d/x.csv"}), SendStatus::Sent);
    apply_watch_events(app_);
    if (c.loading) {
      app_.tabs[0].load_status = engine::load_status::Done{};
      apply_watch_events(app_);
    }
    const std::optional<grid::DiskBanner> banner = grid::disk_banner(app_.tabs[0]);
    ASSERT_TRUE(banner);
    EXPECT_NE(banner->text.find(c.text), std::string::npos) << banner->text;
    EXPECT_EQ(banner->text.find("No such file"), std::string::npos) << banner->text;
    EXPECT_EQ(banner->reload, c.reload);
  }
}

TEST_F(FrameUpdate, ABannerKeptDuringTheLoadShowsOnTheFrameTheLoadEnds) {
  auto ends = attach_watch(app_);
  open_path_in_tab(app_, "/nonexistent/w.csv");
  send(0, engine::load_msg::ColumnNames{{"k", "v"}});
  frame();
  ASSERT_EQ(ends.events.try_send({watch::ChangeKind::Changed, "/nonexistent/w.csv"}),
            SendStatus::Sent);
  frame();
  EXPECT_EQ(app_.tabs[0].watch_banner, grid::WatchBanner::None);

  send(0, engine::load_msg::Chunk{rows_chunk(2)});
  send(0, engine::load_msg::End{});
  frame();
  ASSERT_TRUE(engine::is_done(app_.tabs[0].load_status));
  EXPECT_EQ(app_.tabs[0].watch_banner, grid::WatchBanner::Changed);
  EXPECT_TRUE(app_.watch_events_while_loading.empty());
}

TEST_F(FrameUpdate, TitleFollowsTheActiveTabAndIsSentOnlyWhenItChanges) {
  FrameOutput out = frame();
  EXPECT_EQ(out.title, std::optional<std::string>("Velmora"));
  EXPECT_FALSE(frame().title) << "unchanged: not sent again";

  open_path_in_tab(app_, "/nonexistent/first.csv");
  open_path_in_tab(app_, "/nonexistent/second.csv");
  EXPECT_EQ(frame().title, std::optional<std::string>("Velmora \u2014 second.csv"));
  EXPECT_EQ(app_.window_title, "Velmora \u2014 second.csv");

  FrameHooks hooks;  // a shortcut switches the tab before the title is made
  hooks.shortcuts = [](AppState& app, bool) -> UiAction {
    show_single(app.split, 0);
    return {};
  };
  EXPECT_EQ(frame({}, hooks).title, std::optional<std::string>("Velmora \u2014 first.csv"));

  close_tab(app_, 0);
  close_tab(app_, 0);
  EXPECT_EQ(frame().title, std::optional<std::string>("Velmora"));
}

TEST(UpdateIndicatorMap, StatusesAndTheirShowWindow) {
  using S = update::UpdateStatus;
  struct Case {
    S status;
    bool recent;
    UpdateIndicator expected;
  };
  const Case cases[] = {
      {{S::Kind::Idle, {}}, true, {IK::None, {}}},
      {{S::Kind::Checking, {}}, true, {IK::Checking, {}}},
      {{S::Kind::Checking, {}}, false, {IK::None, {}}},
      {{S::Kind::UpToDate, {}}, true, {IK::UpToDate, {}}},
      {{S::Kind::UpToDate, {}}, false, {IK::None, {}}},
      {{S::Kind::Downloading, {}}, true, {IK::Downloading, {}}},
      {{S::Kind::Downloading, {}}, false, {IK::None, {}}},
      {S::ready("1.2.0"), false, {IK::Ready, "1.2.0"}},
      {{S::Kind::Failed, {}}, false, {IK::Failed, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status.kind) * 2 + c.recent);
    EXPECT_EQ(map_update_status(c.status, c.recent), c.expected);
  }
}

TEST_F(FrameUpdate, UpdateIndicatorShowsACheckUntilItsWindowEndsAndAsksForThatFrame) {
  app_.update.shared = std::make_shared<update::UpdateShared>();
  app_.update.shared->status = {update::UpdateStatus::Kind::Checking, {}};
  app_.update.shared->show_until = clock_.now() + 20s;

  FrameOutput out = frame();
  EXPECT_EQ(out.indicator.kind, IK::Checking);
  ASSERT_TRUE(out.repaint_after);
  EXPECT_EQ(*out.repaint_after, 20s);
  EXPECT_FALSE(out.repaint_now);

  clock_.advance(20s);
  out = frame();
  EXPECT_EQ(out.indicator.kind, IK::None);
  EXPECT_FALSE(out.repaint_after) << "nothing left to wake for (saving is the runner's)";

  app_.update.shared->status = update::UpdateStatus::ready("1.0.0");
  app_.just_updated = "0.3.1";
  EXPECT_EQ(frame().indicator, (UpdateIndicator{IK::JustUpdated, "0.3.1"}))
      << "the just-installed note wins over the updater";

  app_.just_updated.reset();
  app_.update.shared.reset();  // no updater record at all
  EXPECT_EQ(frame().indicator.kind, IK::None);
}

TEST_F(FrameUpdate, BannerButtonsDismissOrReloadTheTab) {
  auto ends = attach_watch(app_);
  open_path_in_tab(app_, "/nonexistent/a.csv");
  open_path_in_tab(app_, "/nonexistent/b.csv");
  load_whole(0);
  load_whole(1);
  frame();
  frame();
  ASSERT_TRUE(engine::is_done(app_.tabs[1].load_status));
  ends.drain();
  for (auto& t : app_.tabs)
    t.watch_banner = grid::WatchBanner::Changed;

  BannerRequest request{0, grid::BannerAction::Dismiss};
  FrameHooks hooks;
  bool overlay_seen = true;
  hooks.central_area = [&](AppState&, bool overlay) {
    overlay_seen = overlay;
    return request;
  };
  frame({}, hooks);
  EXPECT_FALSE(overlay_seen);
  EXPECT_EQ(app_.tabs[0].watch_banner, grid::WatchBanner::None);
  EXPECT_EQ(app_.tabs[1].watch_banner, grid::WatchBanner::Changed);

  request = {1, grid::BannerAction::Reload};
  frame({}, hooks);
  EXPECT_EQ(workers_.size(), 3u) << "the file is read again";
  request = {7, grid::BannerAction::Reload};
  frame({}, hooks);
  EXPECT_EQ(workers_.size(), 3u) << "an index out of range does nothing";
  EXPECT_TRUE(ends.drain().empty()) << "the file stays watched under the same count";
}

// Reload keeps the tab and its rows until the new load has rows, then the
// new load takes its place with the whole view: rules, search bar, rules bar
// and first visible row. A load that fails first leaves the tab as it was,
// with the reason in its banner; so does one whose tab closed meanwhile.
TEST_F(FrameUpdate, ReloadKeepsTheTabUntilTheNewLoadHasRows) {
  open_path_in_tab(app_, "/nonexistent/b.csv");
  load_whole(0);
  frame();
  engine::TabDocument& before = app_.tabs[0];
  before.view.sorts.push_back(view::SortKey{1, view::SortDir::Desc, true});
  frame();  // the sort appears: the rules bar opens
  ASSERT_TRUE(before.show_rules);
  before.grid.search.open = true;
  before.grid.search.query = "berg";
  before.first_visible_row = 2;
  frame();
  const std::uint64_t old_id = app_.tabs[0].tab_id;
  auto reload = [&] {
    app_.tabs[0].watch_banner = grid::WatchBanner::Changed;
    apply_banner_action(app_, 0, grid::BannerAction::Reload);
  };

  // The file cannot be read any more: the tab stays, rows and all, and says so.
  reload();
  send(1, engine::load_msg::Failed{"No such file or directory"});
  frame();
  ASSERT_EQ(app_.tabs.size(), 1u);
  EXPECT_EQ(app_.tabs[0].tab_id, old_id);
  EXPECT_EQ(app_.tabs[0].buffer.row_count(), 3u);
  EXPECT_EQ(app_.tabs[0].reload_failure, "No such file or directory");
  const std::optional<grid::DiskBanner> banner = grid::disk_banner(app_.tabs[0]);
  ASSERT_TRUE(banner);
  EXPECT_NE(banner->text.find("No such file or directory"), std::string::npos) << banner->text;
  EXPECT_TRUE(app_.reloads.empty());

  // The file is back: until the new load has rows, nothing changes.
  reload();
  EXPECT_FALSE(app_.tabs[0].reload_failure) << "a new attempt clears the old reason";
  send(2, engine::load_msg::ColumnNames{{"k", "v"}});
  frame();
  EXPECT_EQ(app_.tabs[0].tab_id, old_id);
  EXPECT_EQ(app_.tabs[0].buffer.row_count(), 3u);
  EXPECT_TRUE(app_.tabs[0].show_rules);
  send(2, engine::load_msg::Chunk{rows_chunk(5)});
  frame();
  const engine::TabDocument& after = app_.tabs[0];
  EXPECT_NE(after.tab_id, old_id);
  EXPECT_EQ(after.buffer.row_count(), 5u);
  ASSERT_EQ(after.view.sorts.size(), 1u);
  EXPECT_EQ(after.view.sorts[0].col, 1u);
  EXPECT_TRUE(after.show_rules) << "the rules bar it showed";
  EXPECT_TRUE(after.grid.search.open) << "the search bar it showed, though the file changed";
  EXPECT_EQ(after.grid.search.query, "berg");
  ASSERT_EQ(app_.pending_scrolls.size(), 1u);
  EXPECT_EQ(app_.pending_scrolls[0].target_row, 2u);

  // Closed while its file is read again: the new load goes with it.
  reload();
  close_tab(app_, 0);
  frame();
  EXPECT_TRUE(app_.reloads.empty());
  EXPECT_TRUE(is_cancelled(workers_.back()->cancel)) << "the abandoned load is stopped";
}

// The rules a restored view brings are no appearance of rules: the search
// bar saved open comes back open, with its query and options, beside the
// rules bar.
TEST_F(FrameUpdate, ARestoredSearchBarStaysOpenWhateverRulesTheTabHas) {
  const auto a = make_file("a.csv");
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  session::Session s;
  s.tabs = {saved_tab(a)};
  session::SessionTab& t = s.tabs[0];
  t.sorts = {session::SessionSort{{"v", 0}, session::SessionSortDir::Desc, true}};
  t.filters = {session::SessionFilter{
      {"k", 0}, session::SessionFilterOp::IsNotNull, session::SessionFilterValue{}, true}};
  t.search.open = true;
  t.search.query = "berg";
  t.search.case_sensitive = true;
  t.size = static_cast<std::uint64_t>(st.st_size);
  t.mtime = static_cast<std::uint64_t>(st.st_mtime);
  app_.pending_session = s;
  frame();
  frame();  // seen without rules while the header is not read
  send(0, engine::load_msg::ColumnNames{{"k", "v"}});
  frame();
  frame();
  const engine::TabDocument& tab = app_.tabs[0];
  EXPECT_EQ(tab.view.sorts.size(), 1u);
  EXPECT_EQ(tab.view.filters.size(), 1u);
  EXPECT_TRUE(tab.grid.search.open);
  EXPECT_EQ(tab.grid.search.query, "berg");
  EXPECT_TRUE(tab.grid.search.case_sensitive);
  EXPECT_TRUE(tab.show_rules) << "the rules show as they would on appearing";
}

// The rules bar opens on the shown tabs when the active tab gets its first
// rule (closing their search bar) and hides when the last rule goes; a tab's
// first frame counts as no change.
TEST_F(FrameUpdate, RulesBarFollowsTheActiveTabsRulesAppearingAndVanishing) {
  for (const char* p : {"/nonexistent/a.csv", "/nonexistent/b.csv", "/nonexistent/c.csv"})
    open_path_in_tab(app_, p);
  app_.tabs[2].view.sorts.push_back(view::SortKey{});
  frame();
  EXPECT_FALSE(app_.tabs[2].show_rules) << "rules present on the first frame open nothing";

  app_.split = SplitView{true, 1, {0, 1}, 0.5f};
  app_.tabs[0].grid.search.open = true;
  app_.tabs[1].view.filters.push_back(view::FilterRule{});
  bool bar_drawn = false;
  FrameHooks hooks;
  hooks.rules_search_bar = [&](AppState&) -> UiAction {
    bar_drawn = true;
    return {};
  };
  frame({}, hooks);
  EXPECT_TRUE(app_.tabs[0].show_rules && app_.tabs[1].show_rules) << "both panes' tabs";
  EXPECT_FALSE(app_.tabs[0].grid.search.open);
  EXPECT_FALSE(app_.tabs[2].show_rules) << "a hidden tab is left alone";
  EXPECT_TRUE(bar_drawn);

  app_.tabs[0].grid.search.open = true;
  app_.tabs[1].view.filters.clear();
  bar_drawn = false;
  frame({}, hooks);
  EXPECT_FALSE(app_.tabs[0].show_rules || app_.tabs[1].show_rules);
  EXPECT_TRUE(app_.tabs[0].grid.search.open) << "vanishing rules keep the search bar";
  EXPECT_FALSE(bar_drawn) << "the active (right) tab shows neither bar";

  app_.tabs[1].view.group_by.push_back(view::GroupKey{});
  app_.split = SplitView{};  // single view on tab 0, whose rules did not change
  frame();
  EXPECT_FALSE(app_.tabs[1].show_rules) << "only the active tab's change counts";
}

// An action a panel returns is applied before the next step draws.
TEST_F(FrameUpdate, PanelActionsApplyRightAfterTheirHook) {
  open_path_in_tab(app_, "/nonexistent/a.csv");
  app_.tabs[0].show_rules = true;
  std::vector<std::string> seen;
  FrameHooks hooks;
  hooks.shortcuts = [](AppState&, bool) -> UiAction { return ui_action::OpenFilterEditor{}; };
  hooks.status_bar = [&](AppState& a, const UpdateIndicator&) -> UiAction {
    seen.push_back(a.filter_panel.open ? "status: editor open" : "status: closed");
    return ui_action::DismissUpdateNotice{"Update ready"};
  };
  hooks.rules_search_bar = [&](AppState& a) -> UiAction {
    seen.push_back("rules: dismissed " + a.dismissed_update_notice.value_or(""));
    return ui_action::RestartToUpdate{};
  };
  hooks.central_area = [&](AppState&, bool) {
    seen.push_back("central");
    return BannerRequest{};
  };
  FrameOutput out = frame({}, hooks);
  EXPECT_EQ(seen, (std::vector<std::string>{"status: editor open", "rules: dismissed Update ready",
                                            "central"}));
  EXPECT_TRUE(out.restart_requested) << "the restart itself is the window layer's";
}

TEST(OverlayOpen, AnyPanelOrPopupCounts) {
  const std::vector<std::function<void(AppState&, bool&)>> opens = {
      [](AppState& a, bool&) { a.row_height_panel_open = true; },
      [](AppState& a, bool&) { a.zoom_popup_open = true; },
      [](AppState& a, bool&) { a.convert_panel_open = true; },
      [](AppState& a, bool&) { a.number_format_panel_open = true; },
      [](AppState& a, bool&) { a.heat_panel.options_open = true; },
      [](AppState& a, bool&) { a.filter_panel.open = true; },
      [](AppState& a, bool&) { a.shortcuts_open = true; },
      [](AppState&, bool& popup) { popup = true; },
  };
  AppState closed;
  EXPECT_FALSE(overlay_open(closed, false));
  closed.about_open = true;
  closed.licences.open = true;
  EXPECT_FALSE(overlay_open(closed, false)) << "About and licences do not block the panes";
  for (std::size_t i = 0; i < opens.size(); ++i) {
    SCOPED_TRACE(i);
    AppState app;
    bool popup = false;
    opens[i](app, popup);
    EXPECT_TRUE(overlay_open(app, popup));
  }
}

}  // namespace
}  // namespace velmora::app

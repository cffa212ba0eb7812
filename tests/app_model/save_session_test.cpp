// Saving the session into this instance's slot file under XDG_DATA_HOME.

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "app_model/construct_app.hpp"
#include "app_model/save_session.hpp"
#include "app_model/tabs.hpp"
#include "session/session_file.hpp"

namespace velmora::app {
namespace {

using testing::fake_tab;

class SaveSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) old_xdg_ = old;
    ::setenv("XDG_DATA_HOME", dir_.path.c_str(), 1);
    AppSetup setup;
    setup.tab_context = testing::threadless_context();
    setup.start_watcher = [](RepaintHandle) { return std::nullopt; };
    setup.update_config = update::UpdateConfig{};
    app_ = construct_app(std::move(setup));
    ASSERT_TRUE(app_.session_lock.held());
    file_ =
        dir_.path / "velmora" / "session" / (std::to_string(app_.session_lock.number()) + ".ron");
  }
  void TearDown() override {
    if (old_xdg_) {
      ::setenv("XDG_DATA_HOME", old_xdg_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  std::vector<std::string> saved_paths(const session::Session& s) {
    std::vector<std::string> out;
    for (const auto& t : s.tabs)
      out.push_back(t.path);
    return out;
  }

  testing::TempDir dir_{"save"};
  std::optional<std::string> old_xdg_;
  AppState app_;
  std::filesystem::path file_;
};

TEST_F(SaveSession, ListsEveryTabWithAPathAndThePositionOfTheActiveOne) {
  app_.tabs.push_back(fake_tab("/data/a.csv"));
  app_.tabs.push_back(fake_tab("/data/b.csv"));
  app_.tabs.push_back(fake_tab("/data/c.csv", engine::load_status::Loading{}));
  show_single(app_.split, 1);
  ASSERT_TRUE(save_session(app_));
  auto s = session::read_session_file_at(file_);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->version, 7u);
  EXPECT_EQ(saved_paths(*s),
            (std::vector<std::string>{"/data/a.csv", "/data/b.csv", "/data/c.csv"}));
  EXPECT_EQ(s->active, 1u);
  EXPECT_FALSE(std::filesystem::exists(file_.string() + ".tmp"));

  // Split view with the right pane focused: its tab is the active one.
  app_.split = SplitView{true, 1, {0, 2}};
  ASSERT_TRUE(save_session(app_));
  EXPECT_EQ(session::read_session_file_at(file_)->active, 2u);
}

TEST_F(SaveSession, CountsTheActivePositionAmongSavedTabsOnly) {
  app_.tabs.push_back(fake_tab(""));  // nothing to reopen: not saved
  app_.tabs.push_back(fake_tab("/data/a.csv"));
  app_.tabs.push_back(fake_tab("/data/b.csv"));
  show_single(app_.split, 2);
  ASSERT_TRUE(save_session(app_));
  auto s = session::read_session_file_at(file_);
  EXPECT_EQ(saved_paths(*s), (std::vector<std::string>{"/data/a.csv", "/data/b.csv"}));
  EXPECT_EQ(s->active, 1u);

  show_single(app_.split, 0);  // the active tab has no path
  ASSERT_TRUE(save_session(app_));
  EXPECT_EQ(session::read_session_file_at(file_)->active, 0u);
}

// One path in another encoding must not stop every other tab from being kept.
TEST_F(SaveSession, ATabWhosePathIsNotUtf8IsLeftOutAndTheRestSaved) {
  app_.tabs.push_back(fake_tab("/data/a.csv"));
  app_.tabs.push_back(fake_tab("/data/caf\xe9.csv"));
  app_.tabs.push_back(fake_tab("/data/b.csv"));
  show_single(app_.split, 2);
  ASSERT_TRUE(save_session(app_));
  auto s = session::read_session_file_at(file_);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(saved_paths(*s), (std::vector<std::string>{"/data/a.csv", "/data/b.csv"}));
  EXPECT_EQ(s->active, 1u) << "still names b.csv";
}

TEST_F(SaveSession, RecreatesARemovedDirectoryAndAnEmptyListReadsBack) {
  std::filesystem::remove_all(file_.parent_path());
  ASSERT_TRUE(save_session(app_));
  auto s = session::read_session_file_at(file_);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->version, 7u);
  EXPECT_TRUE(s->tabs.empty());
  EXPECT_EQ(s->active, 0u);
}

// The 30 s save while restored tabs are still on their way: one whose view
// waits for its header, or whose load failed before it, is saved as it was
// restored; once the view is applied, the view as it stands with the saved
// row until that row is reached; after that, the tab as it stands.
TEST_F(SaveSession, ARestoredTabIsSavedAsRestoredUntilItsViewAndRowAreBack) {
  app_.tabs.push_back(fake_tab("/data/big.csv", engine::load_status::Loading{}));
  app_.tabs.push_back(fake_tab("/data/gone.csv", engine::load_status::Failed{"No such file"}));
  session::SessionTab restored;
  restored.path = "/data/big.csv";
  restored.sorts = {session::SessionSort{{"qty", 0}, session::SessionSortDir::Desc, true}};
  restored.viewport_top_row = 4'000'000;
  session::SessionTab failing = restored;
  failing.path = "/data/gone.csv";
  for (std::size_t i : {0u, 1u})
    app_.pending_views.push_back(
        rebind::PendingView{app_.tabs[i].tab_id, i == 0 ? restored : failing});
  auto auto_save = [&] {
    EXPECT_TRUE(save_session_in_background(app_));
    EXPECT_TRUE(finish_session_saves(app_));
    std::optional<session::Session> s = session::read_session_file_at(file_);
    return s ? s->tabs : std::vector<session::SessionTab>{};
  };

  std::vector<session::SessionTab> saved = auto_save();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0], restored) << "the header is not read yet";
  EXPECT_EQ(saved[1], failing) << "the load failed before the header";

  // The header read: the view is applied, the row not reached yet.
  engine::TabDocument& tab = app_.tabs[0];
  tab.buffer.names = {"id", "qty"};
  TestClock clock;
  rebind::run_view_step(app_.pending_views, app_.pending_scrolls, rebind::tabs_by_id(app_.tabs),
                        clock);
  ASSERT_EQ(app_.pending_scrolls.size(), 1u);
  saved = auto_save();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].sorts, restored.sorts);
  EXPECT_EQ(saved[0].viewport_top_row, 4'000'000u);
  EXPECT_EQ(saved[1], failing);

  // The row reached, and the person scrolled on: the tab as it stands.
  app_.pending_scrolls.clear();
  tab.first_visible_row = 17;
  tab.view.sorts.clear();
  saved = auto_save();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_TRUE(saved[0].sorts.empty());
  EXPECT_EQ(saved[0].viewport_top_row, 17u);
}

TEST_F(SaveSession, WritesNothingWithoutASlot) {
  app_.tabs.push_back(fake_tab("/data/a.csv"));
  ASSERT_TRUE(save_session(app_));
  const auto before = session::read_session_file_at(file_);
  app_.session_lock = session::SessionSlot();
  app_.tabs.push_back(fake_tab("/data/b.csv"));
  EXPECT_FALSE(save_session(app_));
  EXPECT_EQ(session::read_session_file_at(file_), before);
}

}  // namespace
}  // namespace velmora::app

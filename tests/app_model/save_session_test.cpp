// Saving the session into this instance's slot file under XDG_DATA_HOME.

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "app_model/construct_app.hpp"
#include "app_model/save_session.hpp"
#include "app_model/tabs.hpp"
#include "app_fixture.hpp"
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

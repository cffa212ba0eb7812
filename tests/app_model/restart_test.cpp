// "Restart to update" with the process replacement injected: what is started,
// and that a start that fails leaves this process its slot and its tabs.
// One real exec, in a child, shows the slot's lock passing to the new image.

#include "app_model/restart.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "app_model/construct_app.hpp"
#include "app_model/save_session.hpp"
#include "session/session_file.hpp"

namespace velmora::app {
namespace {

namespace fs = std::filesystem;

// Restores one environment variable when the test ends.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct Started {
  fs::path program;
  std::vector<std::string> args;
};

class Restart : public ::testing::Test {
 protected:
  AppState make_app() {
    AppSetup setup;
    setup.tab_context = testing::threadless_context();
    setup.start_watcher = [](RepaintHandle) { return std::nullopt; };
    setup.update_config = update::UpdateConfig{};
    return construct_app(std::move(setup));
  }
  // A replacement that fails, as an exec that cannot start the program.
  update::ReplaceProcess failing() {
    return [this](const fs::path& p, const std::vector<std::string>& a) {
      started_.push_back({p, a});
      return Error(ErrorKind::Io, "start failed");
    };
  }
  fs::path session_file(std::uint32_t slot) const {
    return dir_.path / "velmora" / "session" / (std::to_string(slot) + ".ron");
  }

  testing::TempDir dir_{"restart"};
  EnvVar xdg_{"XDG_DATA_HOME", dir_.path.c_str()};
  std::vector<Started> started_;
  const std::vector<std::string> args_{"/data/a.csv", "b c.tsv"};
};

TEST_F(Restart, AFailedStartKeepsTheSlotAndGoesOnSaving) {
  EnvVar appimage{"APPIMAGE", nullptr};
  AppState app = make_app();
  ASSERT_TRUE(app.session_lock.held());
  const std::uint32_t slot = app.session_lock.number();
  app.tabs.push_back(testing::fake_tab("/data/a.csv"));

  restart_to_update(app, args_, failing());
  ASSERT_EQ(started_.size(), 1u) << "nothing staged: the program itself is started again";
  EXPECT_EQ(started_[0].program, fs::read_symlink("/proc/self/exe"));
  EXPECT_EQ(started_[0].args, args_);
  auto saved = session::read_session_file_at(session_file(slot));
  ASSERT_TRUE(saved) << "the session was written before the start";
  EXPECT_EQ(saved->tabs.size(), 1u);

  EXPECT_TRUE(app.session_lock.held());
  EXPECT_EQ(app.session_lock.number(), slot);
  EXPECT_NE(session::claim_session_slot().number(), slot) << "no other instance takes the slot";
  app.tabs.push_back(testing::fake_tab("/data/b.csv"));
  ASSERT_TRUE(save_session(app));
  EXPECT_EQ(session::read_session_file_at(session_file(slot))->tabs.size(), 2u);
}

// When APPIMAGE is set it is the program started, also without APPDIR.
TEST_F(Restart, TheAppImageIsStartedWheneverItIsSet) {
  const fs::path other = dir_.path / "Other.AppImage";
  EnvVar appimage{"APPIMAGE", other.c_str()};
  AppState app = make_app();
  restart_to_update(app, args_, failing());
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, other);
  EXPECT_EQ(started_[0].args, args_);
}

// The lock is close-on-exec: a failed exec leaves it held, a successful one
// hands the slot to the new image.
TEST_F(Restart, TheNewImageClaimsTheSlotOnlyWhenTheExecSucceeds) {
  const fs::path lock = dir_.path / "velmora" / "session" / "1.lock";
  const fs::path marker = dir_.path / "marker";
  pid_t pid = ::fork();
  if (pid == 0) {
    session::SessionSlot slot = session::claim_session_slot();
    if (slot.number() != 1) ::_exit(10);
    (void)update::replace_process(dir_.path / "missing-program", {});
    const std::string probe = "flock -n '" + lock.string() + "' true";
    if (std::system(probe.c_str()) == 0) ::_exit(11);  // the failed exec dropped the lock
    (void)update::replace_process(
        "/bin/sh",
        {"-c", "flock -n '" + lock.string() + "' echo claimed > '" + marker.string() + "'"});
    ::_exit(12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(marker);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "claimed\n");
}

}  // namespace
}  // namespace velmora::app

// The open dialog off the frame's thread: the desktop portal on a private
// session bus (a stand-in service answers OpenFile), a portal that does not
// answer in time (given up on once, zenity asked once, its late answer
// never read), the zenity path, and the job that carries the answer to the
// frame, one dialog at a time.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_window/open_dialog.hpp"
#include "app_window/open_dialog_job.hpp"

extern char** environ;

namespace velmora::app::window {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A child process whose first output line is read; ended by its id.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
  }
  // The first line written, or "" when none came within 10 s.
  std::string first_line() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return "";
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t count_lines_starting(const std::string& text, const std::string& prefix) {
  std::size_t n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    n += line.rfind(prefix, 0) == 0;
  return n;
}

class NativeOpenDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("velmora_dialog_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* name : {"PATH", "DBUS_SESSION_BUS_ADDRESS", "VELMORA_OPEN_DIALOG_RESULT"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    ::unsetenv("VELMORA_OPEN_DIALOG_RESULT");
    // No bus unless a test starts one: the portal is then simply absent.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str(), 1);
  }
  void TearDown() override {
    portal_.reset();
    bus_.reset();
    for (auto& [name, v] : saved_) {
      if (v) {
        ::setenv(name.c_str(), v->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    fs::remove_all(dir_);
  }

  // A fake zenity first on PATH: logs its arguments, then prints `answer`
  // (exit 0) or exits 1 (cancel) when `answer` is empty.
  void fake_zenity(const std::string& answer, const std::string& before = "") {
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "zenity") << "#!/bin/sh\n"
                                  << "printf '%s\\n' \"$*\" >> '" << zenity_log().string() << "'\n"
                                  << before << "\n"
                                  << (answer.empty() ? "exit 1\n" : "echo '" + answer + "'\n");
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  }
  void no_zenity() { ::setenv("PATH", (dir_ / "empty").c_str(), 1); }

  // A private session bus (no service activation, so nothing real is
  // started behind the stand-in) and, unless `mode` is empty, the portal on it.
  void start_bus(const std::string& mode, const std::string& uri = "file:///chosen.csv") {
    const fs::path conf = dir_ / "bus.conf";
    std::ofstream(conf) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                           "Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/"
                           "busconfig.dtd\">\n"
                           "<busconfig><type>session</type>"
                           "<listen>unix:dir="
                        << dir_.string()
                        << "</listen><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                           "</policy></busconfig>\n";
    bus_.emplace(std::vector<std::string>{"dbus-daemon", "--config-file=" + conf.string(),
                                          "--nofork", "--print-address"});
    const std::string address = bus_->first_line();
    ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    if (mode.empty()) return;
    portal_.emplace(
        std::vector<std::string>{VELMORA_FAKE_PORTAL, portal_log().string(), mode, uri});
    ASSERT_EQ(portal_->first_line(), "ready");
  }

  fs::path zenity_log() const { return dir_ / "zenity.log"; }
  fs::path portal_log() const { return dir_ / "portal.log"; }

  fs::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::optional<Child> bus_;
  std::optional<Child> portal_;
  std::atomic<bool> never{false};
};

TEST_F(NativeOpenDialog, ThePortalAnswersWithTheChosenFile) {
  fake_zenity("/from/zenity.csv");
  start_bus("answer", "file:///data/My%20File.csv");
  EXPECT_EQ(open_file_dialog_native(PortalBounds{}, never), fs::path("/data/My File.csv"));
  const std::string log = read_file(portal_log());
  EXPECT_EQ(count_lines_starting(log, "OpenFile"), 1u) << log;
  EXPECT_NE(log.find("OpenFile All Supported|CSV|TSV\n"), std::string::npos)
      << "the three filters in order: " << log;
  EXPECT_FALSE(fs::exists(zenity_log())) << "no fallback after an answer";
}

TEST_F(NativeOpenDialog, ACancelInThePortalIsACancel) {
  fake_zenity("/from/zenity.csv");
  start_bus("cancel");
  EXPECT_EQ(open_file_dialog_native(PortalBounds{}, never), std::nullopt);
  EXPECT_FALSE(fs::exists(zenity_log()));
}

// Either bound passes: the portal is given up on, zenity is asked once, and
// the portal's answer that comes later is never taken.
TEST_F(NativeOpenDialog, APortalThatDoesNotAnswerInTimeFallsBackToZenityOnce) {
  struct Case {
    const char* mode;
    PortalBounds bounds;
    bool closes_request;  // a handle came, so the request is closed
  };
  const Case cases[] = {{"noreply", {300ms, 10min}, false}, {"silent", {5s, 300ms}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::remove(zenity_log());
    fs::remove(portal_log());
    portal_.reset();
    bus_.reset();
    fake_zenity("/from/zenity.csv");
    start_bus(c.mode, "file:///late/portal.csv");
    EXPECT_EQ(open_file_dialog_native(c.bounds, never), fs::path("/from/zenity.csv"));
    EXPECT_EQ(count_lines_starting(read_file(zenity_log()), "--file-selection"), 1u);
    // Wait for the stand-in's late answer; nothing is listening for it.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (count_lines_starting(read_file(portal_log()), "Responded") == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(50ms);
    const std::string log = read_file(portal_log());
    EXPECT_EQ(count_lines_starting(log, "Responded"), 1u) << log;
    EXPECT_EQ(count_lines_starting(log, "OpenFile"), 1u) << "the portal is asked once";
    EXPECT_EQ(count_lines_starting(log, "Close"), c.closes_request ? 1u : 0u) << log;
  }
}

TEST_F(NativeOpenDialog, WithoutAPortalZenityIsAskedWithTheThreeFilters) {
  struct Case {
    const char* name;
    bool bus;            // a bus without any portal on it
    std::string answer;  // "" : zenity cancels
    std::optional<fs::path> want;
  };
  const Case cases[] = {{"no bus", false, "/picked/a.csv", fs::path("/picked/a.csv")},
                        {"bus, no portal", true, "/picked/b.tsv", fs::path("/picked/b.tsv")},
                        {"cancelled", false, "", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(zenity_log());
    fake_zenity(c.answer);
    if (c.bus) start_bus("");
    EXPECT_EQ(open_file_dialog_native(PortalBounds{}, never), c.want);
    EXPECT_EQ(read_file(zenity_log()),
              "--file-selection --file-filter=All Supported | *.csv *.CSV *.tsv *.TSV "
              "--file-filter=CSV | *.csv *.CSV --file-filter=TSV | *.tsv *.TSV\n");
  }
  no_zenity();
  EXPECT_EQ(open_file_dialog_native(PortalBounds{}, never), std::nullopt)
      << "no dialog at all counts as cancelled";
}

TEST_F(NativeOpenDialog, TheTestAnswerStillShortCutsEveryDialog) {
  fake_zenity("/from/zenity.csv");
  ::setenv("VELMORA_OPEN_DIALOG_RESULT", "/answer.csv", 1);
  EXPECT_EQ(open_file_dialog_native(PortalBounds{}, never), fs::path("/answer.csv"));
  ::setenv("VELMORA_OPEN_DIALOG_RESULT", "", 1);
  EXPECT_EQ(open_file_dialog_native(PortalBounds{}, never), std::nullopt);
  EXPECT_FALSE(fs::exists(zenity_log()));
}

TEST(OpenDialogJob, RunsOneDialogAtATimeAndHandsItsAnswerToALaterFrame) {
  std::promise<void> close_dialog;
  std::shared_future<void> closed = close_dialog.get_future().share();
  std::atomic<int> dialogs{0};
  std::atomic<int> repaints{0};
  OpenDialogJob job([&](const std::atomic<bool>&) -> std::optional<fs::path> {
    dialogs += 1;
    closed.wait();
    return fs::path("/chosen.csv");
  });
  const RepaintHandle repaint([&](std::chrono::nanoseconds) { repaints += 1; });
  ASSERT_TRUE(job.start(repaint)) << "start returns while the dialog is open";
  EXPECT_FALSE(job.start(repaint)) << "a second request while one is open is dropped";
  EXPECT_TRUE(job.is_open());
  EXPECT_EQ(job.take_answer(), std::nullopt);

  close_dialog.set_value();
  std::optional<DialogAnswer> answer;
  while (!(answer = job.take_answer()))
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(answer->chosen, fs::path("/chosen.csv"));
  EXPECT_EQ(repaints.load(), 1) << "the dialog asks for the frame that takes its answer";
  EXPECT_EQ(dialogs.load(), 1);
  EXPECT_FALSE(job.is_open());
  EXPECT_EQ(job.take_answer(), std::nullopt) << "taken once";
  EXPECT_TRUE(job.start(repaint)) << "free again";
}

TEST_F(NativeOpenDialog, ClosingTheWindowEndsAnOpenZenity) {
  const fs::path pid_file = dir_ / "zenity.pid";
  // A dialog that takes no notice of SIGTERM while it waits.
  fake_zenity("/never.csv",
              "trap '' TERM; echo $$ > '" + pid_file.string() + "'; sleep 3; sleep 3");
  {
    OpenDialogJob job([](const std::atomic<bool>& cancel) {
      return open_file_dialog_native(PortalBounds{}, cancel);
    });
    ASSERT_TRUE(job.start(RepaintHandle{}));
    while (!fs::exists(pid_file) || read_file(pid_file).empty())
      std::this_thread::sleep_for(10ms);
  }  // the job goes: cancel, and the thread is joined
  const pid_t zenity = static_cast<pid_t>(std::stol(read_file(pid_file)));
  EXPECT_NE(kill(zenity, 0), 0) << "zenity was terminated and reaped";
}

}  // namespace
}  // namespace velmora::app::window

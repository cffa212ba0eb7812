// Applying replaces the executable and execs it, so each real apply runs in a
// forked child whose "new build" is a shell script that records its arguments.
#include "update/apply.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures.hpp"
#include "update/staging.hpp"

namespace velmora::update {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class Apply : public ::testing::Test {
 protected:
  void SetUp() override {
    marker_ = dir_.path() / "marker";
    script_ = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker_.string() + "'\n";
    stage();
  }
  void TearDown() override { ::unsetenv("APPIMAGE"); }
  void stage() {
    fs::create_directories(updates_);
    write_file(updates_ / "velmora-2.0.0", script_);
    StagedUpdate s{"2.0.0", "x86_64-unknown-linux-gnu", (updates_ / "velmora-2.0.0").string(),
                   testing::sha256_hex(script_), true};
    ASSERT_TRUE(publish_staged(updates_, *staged_json_text(s)));
  }
  // Points the target at `target` the way an AppImage run does.
  void target(const std::string& t) { ::setenv("APPIMAGE", t.c_str(), 1); }
  // Exit status of a child that applies; 100+ when apply returned.
  int apply_in_child(std::vector<std::string> args) {
    pid_t pid = ::fork();
    if (pid == 0) {
      auto r = apply_staged_update({.data_dir = dir_.path(), .args = std::move(args)});
      ::_exit(r ? 100 : 101);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }

  testing::TempDir dir_;
  fs::path updates_ = dir_.path() / "updates";
  fs::path marker_;
  std::string script_;
};

TEST_F(Apply, ReplacesTheTargetAndStartsItWithTheSameArguments) {
  fs::path t = dir_.path() / "app" / "viewer";
  fs::create_directories(t.parent_path());
  write_file(t, "old build");
  ::chmod(t.c_str(), 0444);
  target(t.string());
  ASSERT_EQ(apply_in_child({"a b", "\xc3\xbc", ""}), 0);
  EXPECT_EQ(read_file(t), script_);
  EXPECT_EQ(mode_of(t), 0555u);
  EXPECT_EQ(read_file(marker_), "a b\n\xc3\xbc\n\n");
  EXPECT_FALSE(fs::exists(updates_ / "staged.json"));
  EXPECT_FALSE(fs::exists(updates_ / "velmora-2.0.0"));
  EXPECT_EQ(read_file(updates_ / "just_updated.txt"), "2.0.0");
  for (auto& e : fs::directory_iterator(t.parent_path()))
    EXPECT_EQ(e.path(), t);

  // The next start finds nothing staged.
  EXPECT_EQ(apply_in_child({}), 100);
}

TEST_F(Apply, MissingTargetIsCreatedExecutable) {
  fs::path t = dir_.path() / "fresh";
  target(t.string());
  ASSERT_EQ(apply_in_child({"x"}), 0);
  EXPECT_EQ(mode_of(t), 0755u);
  EXPECT_EQ(read_file(marker_), "x\n");
}

TEST_F(Apply, PlantedLinkAtTheSwapNameIsNotFollowed) {
  fs::path t = dir_.path() / "viewer";
  write_file(t, "old");
  fs::path victim = dir_.path() / "victim";
  write_file(victim, "do not touch");
  // The child's pid is not known beforehand: plant for the next few pids.
  pid_t base = ::getpid();
  for (int i = 1; i < 64; ++i)
    fs::create_symlink(victim, swap_file_path(t, base + i));
  target(t.string());
  ASSERT_EQ(apply_in_child({}), 0);
  EXPECT_EQ(read_file(victim), "do not touch");
  EXPECT_EQ(read_file(t), script_);
}

TEST_F(Apply, FailuresLeaveTheStageForTheNextStart) {
  fs::path t = dir_.path() / "isdir";
  fs::create_directories(t / "content");
  target(t.string());
  auto r = apply_staged_update({.data_dir = dir_.path(), .args = std::vector<std::string>{}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(fs::exists(t / "content"));
  EXPECT_FALSE(fs::exists(swap_file_path(t, ::getpid())));
  EXPECT_TRUE(fs::exists(updates_ / "staged.json"));
  EXPECT_TRUE(fs::exists(updates_ / "velmora-2.0.0"));

  for (const char* bad : {"", "/"}) {
    target(bad);
    auto e = apply_staged_update({.data_dir = dir_.path(), .args = std::vector<std::string>{}});
    ASSERT_FALSE(e) << bad;
    EXPECT_EQ(e.error().message, "swap target has no parent directory");
  }
  EXPECT_TRUE(fs::exists(updates_ / "staged.json"));

  // Nothing to apply without a data directory.
  auto none = apply_staged_update({.data_dir = fs::path()});
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

// The swap happened but the new build could not be started: it is in place
// for the next start, which announces it.
TEST_F(Apply, AFailedStartAfterTheSwapKeepsTheJustUpdatedNote) {
  script_ = "not a program\n";  // no interpreter line: execv fails with ENOEXEC
  stage();
  fs::path t = dir_.path() / "viewer";
  write_file(t, "old build");
  target(t.string());
  EXPECT_EQ(apply_in_child({}), 101);
  EXPECT_EQ(read_file(t), script_) << "the new build is in place for the next start";
  EXPECT_EQ(read_file(updates_ / "just_updated.txt"), "2.0.0");
  EXPECT_FALSE(fs::exists(updates_ / "staged.json"));
}

// APPIMAGE names the target whenever it is set, also without APPDIR and
// with the running executable elsewhere.
TEST_F(Apply, AppImageIsTheTargetWheneverItIsSet) {
  ::unsetenv("APPDIR");
  fs::path t = dir_.path() / "Viewer.AppImage";
  write_file(t, "old build");
  target(t.string());
  auto named = update_target();
  ASSERT_TRUE(named);
  EXPECT_EQ(*named, t);
  ASSERT_EQ(apply_in_child({"x"}), 0);
  EXPECT_EQ(read_file(t), script_);
  EXPECT_EQ(read_file(marker_), "x\n");

  ::unsetenv("APPIMAGE");
  auto exe = update_target();
  ASSERT_TRUE(exe);
  EXPECT_EQ(*exe, fs::read_symlink("/proc/self/exe"));
  EXPECT_EQ(swap_file_path("/opt/app/viewer", 4711), fs::path("/opt/app/.viewer.update-4711"));
  EXPECT_EQ(swap_file_path("/opt/app/\xff", 1), fs::path("/opt/app/.velmora.update-1"));
}

// A bare APPIMAGE name is a file in the working directory, which is
// replaced there; the program then started is the one the name finds on the
// executable search path, as a shell would start it.
TEST_F(Apply, ABareNameIsSwappedInTheWorkingDirectoryAndStartedFromThePath) {
  const fs::path work = dir_.path() / "work", bin = dir_.path() / "bin";
  fs::create_directories(work);
  fs::create_directories(bin);
  write_file(work / "viewer", "old build");
  write_file(bin / "viewer",
             "#!/bin/sh\nprintf 'on the path %s\\n' \"$@\" > '" + marker_.string() + "'\n");
  ::chmod((bin / "viewer").c_str(), 0755);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(work.c_str()) != 0) ::_exit(102);
    ::setenv("APPIMAGE", "viewer", 1);
    ::setenv("PATH", ("/nonexistent:" + bin.string()).c_str(), 1);
    auto r = apply_staged_update({.data_dir = dir_.path(), .args = std::vector<std::string>{"x"}});
    ::_exit(r ? 100 : 101);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(work / "viewer"), script_) << "swapped in the working directory";
  EXPECT_EQ(read_file(marker_), "on the path x\n");

  EXPECT_EQ(search_path_candidates("app", "/a::/b"),
            (std::vector<std::string>{"/a/app", "app", "/b/app"}));
  EXPECT_EQ(search_path_candidates("app", nullptr),
            (std::vector<std::string>{"/bin/app", "/usr/bin/app"}));
}

}  // namespace
}  // namespace velmora::update

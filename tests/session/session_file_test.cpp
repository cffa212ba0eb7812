// Session slots and files: lock-guarded claiming, whole-file replacement
// through the temporary, and all-or-nothing reading.

#include "session/session_file.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "session/session_text.hpp"
#include "session_fixture.hpp"

namespace velmora::session {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spit(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

class SessionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("velmora_session_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_xdg_ = old;
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    if (old_xdg_)
      ::setenv("XDG_DATA_HOME", old_xdg_->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(root_);
  }
  fs::path data() const { return root_ / "velmora"; }
  fs::path dir() const { return data() / "session"; }

  fs::path root_;
  std::optional<std::string> old_xdg_;
};

TEST_F(SessionFileTest, PathOfASlot) {
  EXPECT_EQ(session_file_path(3), dir() / "3.ron");
}

// Two claimants in one process hold separate descriptors, and flock conflicts
// between them as between two instances.
TEST_F(SessionFileTest, ClaimantsTakeTheLowestFreeSlot) {
  SessionSlot first = claim_session_slot();
  SessionSlot second = claim_session_slot();
  ASSERT_TRUE(first.held());
  ASSERT_TRUE(second.held());
  EXPECT_EQ(first.number(), 1u);
  EXPECT_EQ(second.number(), 2u);
  EXPECT_TRUE(fs::exists(dir() / "1.lock"));
  EXPECT_TRUE(fs::exists(dir() / "2.lock"));

  // A released slot is the next one taken.
  first = SessionSlot();
  SessionSlot third = claim_session_slot();
  EXPECT_EQ(third.number(), 1u);

  // A moved-from slot holds nothing and its move target keeps the lock.
  SessionSlot moved = std::move(second);
  EXPECT_FALSE(second.held());
  EXPECT_EQ(moved.number(), 2u);
  EXPECT_EQ(claim_session_slot().number(), 3u);
}

TEST_F(SessionFileTest, LockFileIsNeverTruncatedAndClosesOnExec) {
  fs::create_directories(dir());
  spit(dir() / "1.lock", "left by someone");
  SessionSlot slot = claim_session_slot();
  ASSERT_EQ(slot.number(), 1u);
  EXPECT_EQ(slurp(dir() / "1.lock"), "left by someone");
  // The locked descriptor is the only one open on 1.lock; it must not leak
  // into a program this one replaces itself with.
  bool found = false;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(e.path(), ec) != dir() / "1.lock") continue;
    int fd = std::stoi(e.path().filename().string());
    found = true;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  }
  EXPECT_TRUE(found);
}

TEST_F(SessionFileTest, AllSlotsTakenGivesNone) {
  fs::create_directories(dir());
  std::vector<int> held;
  for (int n = 1; n <= 64; ++n) {
    int fd = ::open((dir() / (std::to_string(n) + ".lock")).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC,
                    0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    held.push_back(fd);
  }
  SessionSlot none = claim_session_slot();
  EXPECT_FALSE(none.held());
  EXPECT_EQ(none.number(), 0u);
  ::close(held[40]);  // slot 41 frees up
  EXPECT_EQ(claim_session_slot().number(), 41u);
  for (std::size_t i = 0; i < held.size(); ++i)
    if (i != 40) ::close(held[i]);
}

TEST_F(SessionFileTest, NoSlotWithoutAUsableDirectory) {
  fs::create_directories(data());
  spit(dir(), "a file where the directory should be");
  EXPECT_FALSE(claim_session_slot().held());
  // A data directory where nothing can be created.
  EXPECT_FALSE(claim_session_slot_in(fs::path("/proc/no/such/place")).held());
}

TEST_F(SessionFileTest, WriteThenReadRoundTrips) {
  Session s;
  s.tabs = {testing::full_tab(), SessionTab{}};
  s.active = 1;
  ASSERT_TRUE(write_session_file(5, s));
  EXPECT_EQ(slurp(dir() / "5.ron"), write_session_text(s));
  EXPECT_FALSE(fs::exists(dir() / "5.ron.tmp"));
  auto back = read_session_file(5);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
  // The next save replaces the whole file.
  ASSERT_TRUE(write_session_file(5, Session{}));
  EXPECT_EQ(slurp(dir() / "5.ron"), "(\n    version: 7,\n    tabs: [],\n    active: 0,\n)");
}

TEST_F(SessionFileTest, UnreadableFilesRestoreNothingAndStayInPlace) {
  fs::create_directories(dir());
  Session s;
  s.tabs = {testing::full_tab()};
  std::string good = write_session_text(s);
  auto replace_once = [](std::string t, std::string_view from, std::string_view to) {
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const std::string cases[] = {
      replace_once(good, "version: 7,", "version: 6,"),
      replace_once(good, "/data/sales", "/data/\xFFsales"),  // not UTF-8
      replace_once(good, "row_lines: 255,", "row_lines: 256,"),
      good + "x",
      "",
  };
  for (const std::string& text : cases) {
    spit(dir() / "1.ron", text);
    EXPECT_FALSE(read_session_file(1)) << text.substr(0, 40);
    EXPECT_EQ(slurp(dir() / "1.ron"), text);
  }
  EXPECT_FALSE(read_session_file(2));  // missing
  spit(dir() / "1.ron", good + "\n// trailing comment");
  EXPECT_TRUE(read_session_file(1));
}

// A failed save leaves the previous file as it was.
TEST_F(SessionFileTest, FailedSaveKeepsThePreviousFile) {
  Session s;
  s.tabs = {testing::full_tab()};
  ASSERT_TRUE(write_session_file(1, s));
  std::string before = slurp(dir() / "1.ron");
  // A directory in the temporary's place makes the write fail.
  fs::create_directories(dir() / "1.ron.tmp" / "x");
  EXPECT_FALSE(write_session_file(1, Session{}));
  EXPECT_EQ(slurp(dir() / "1.ron"), before);
}

// A temporary planted as a link is replaced, never written through: writing
// through it would clobber the link's target and then put the link itself in
// the session file's place.
TEST_F(SessionFileTest, PlantedTemporaryLinkIsNotFollowed) {
  fs::create_directories(dir());
  fs::path victim = root_ / "victim.txt";
  spit(victim, "precious");
  fs::create_symlink(victim, dir() / "1.ron.tmp");
  ASSERT_TRUE(write_session_file(1, Session{}));
  EXPECT_EQ(slurp(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(dir() / "1.ron"));
  EXPECT_TRUE(read_session_file(1));
}

TEST_F(SessionFileTest, RelativeXdgDataHomeFallsBackToHome) {
  const char* home = std::getenv("HOME");
  std::string saved_home = home ? home : "";
  ::setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: ignored
  ::setenv("HOME", root_.c_str(), 1);
  EXPECT_EQ(session_file_path(1), root_ / ".local/share/velmora/session/1.ron");
  if (home)
    ::setenv("HOME", saved_home.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
}  // namespace velmora::session

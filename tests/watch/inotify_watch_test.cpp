// The whole watcher on real inotify, in a temporary directory. Waits are
// generous and assertions are on kinds and counts, never on exact timings.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "watch/inotify_facility.hpp"
#include "watch/path_key.hpp"
#include "watch/watch_loop.hpp"

namespace velmora::watch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Upper bound for one wait, so a failing test ends instead of hanging; a passing wait returns as
// soon as the value arrives.
constexpr auto kPatience = 10s;   // an expected event arrives well within this
constexpr auto kSettle = 1200ms;  // > quiet period + cycle: what is due has come

// The stream is closed on return, so the text has been handed to the kernel before the next step
// of a test runs. Without append, existing content is emptied first; in both modes a missing file
// is created.
void write_file(const fs::path& p, const std::string& text, bool append = false) {
  std::ofstream out(p, append ? std::ios::app : std::ios::trunc);
  out << text;
}

// Passes every call to the real facility and tells the test once it returned,
// so a test knows when a command has been applied.
class SignallingFacility final : public Facility {
 public:
  SignallingFacility(std::unique_ptr<Facility> inner, Sender<std::string> calls)
      : inner_(std::move(inner)), calls_(std::move(calls)) {}
  Result<void> watch_dir(const fs::path& dir) override {
    // The inner call comes first, so by the time the message is read the registration has been
    // tried. The message goes out after a failure too: it tells that the call returned, not that
    // it succeeded.
    auto r = inner_->watch_dir(dir);
    calls_.send("watch " + dir.string());
    return r;
  }
  Result<void> unwatch_dir(const fs::path& dir) override {
    auto r = inner_->unwatch_dir(dir);
    calls_.send("unwatch " + dir.string());
    return r;
  }

 private:
  std::unique_ptr<Facility> inner_;
  Sender<std::string> calls_;
};

// Gives each test a fresh temporary root and a watcher running on real inotify behind a
// SignallingFacility. A test sends commands through link->commands, learns from calls when they
// reached the facility, changes files, and reads the outcome from link->events. Waiting for the
// facility before touching a file matters, because a change made before the registration would go
// unseen.
class InotifyWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/velmora-watch-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    dir = root / "d";
    fs::create_directories(dir);
    fs::create_directories(root / "barrier");
    // The sending end moves through the factory lambda into the facility wrapper; the lambda is
    // mutable because moving out of its capture changes it.
    auto [tx, rx] = make_unbounded_channel<std::string>();
    calls = std::move(rx);
    link = start_file_watcher(
        RepaintHandle(),
        [tx = std::move(tx)](
            Sender<FacilityItem> items) mutable -> Result<std::unique_ptr<Facility>> {
          auto real = make_inotify_facility(std::move(items));
          if (!real) return fail(real.error());
          return std::unique_ptr<Facility>(
              std::make_unique<SignallingFacility>(std::move(*real), std::move(tx)));
        });
    ASSERT_TRUE(link.has_value());
  }
  void TearDown() override {
    // The link is given up before the directories are deleted. The error_code form of remove_all
    // keeps a cleanup problem from throwing out of the teardown.
    link.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void send(WatchCommand c) { link->commands.send(std::move(c)); }
  // True once the facility returned from `call` ("watch <dir>" / "unwatch <dir>").
  bool facility_did(const std::string& call) {
    // Messages that don't match are read and discarded, so calls must be awaited in the order they
    // happen: one skipped here can't be found later. The patience starts anew for each message,
    // and a timeout or a closed channel gives false.
    for (;;) {
      auto got = calls.recv_for(kPatience);
      if (got.status != RecvStatus::Value) return false;
      if (*got.value == call) return true;
    }
  }
  // Usable just for the first watched file of a directory. A further file there raises a count
  // without a facility call, so this would wait in vain; such tests send the command and use
  // barrier() instead.
  void watch_and_wait(const fs::path& file) {
    send(WatchCommand::watch(file));
    ASSERT_TRUE(facility_did("watch " + parent_dir(file)->string()));
  }
  // Every command sent before has been applied once this returns.
  void barrier() {
    // The probe sits alone in its directory, so watching it must cause a facility call, and that
    // call comes after the commands queued earlier. Unwatching it brings the count back to 0,
    // which lets the next barrier cause a call again. The unwatch message stays queued and is
    // skipped by a later facility_did.
    const fs::path probe = root / "barrier" / "probe";
    send(WatchCommand::watch(probe));
    ASSERT_TRUE(facility_did("watch " + probe.parent_path().string()));
    send(WatchCommand::unwatch(probe));
  }
  // Reports per path key until `want` arrived, then whatever else comes within kSettle.
  std::map<std::string, std::vector<ChangeKind>> collect(std::size_t want) {
    // Keyed by path_key, so spellings of one path that differ in slashes or dots land in the same
    // entry, with the kinds in order of arrival.
    std::map<std::string, std::vector<ChangeKind>> out;
    std::size_t n = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Short waits of 100 ms let the loop check the overall deadline even when nothing arrives.
    while (n < want && std::chrono::steady_clock::now() < deadline) {
      auto got = link->events.recv_for(100ms);
      if (got.status != RecvStatus::Value) continue;
      out[path_key(got.value->file_path)].push_back(got.value->change);
      ++n;
    }
    // Each extra report restarts the settle time. Surplus reports are kept and not cut off at
    // `want`, so that a duplicate or an unwanted path shows up in the caller's comparison.
    for (;;) {
      auto got = link->events.recv_for(kSettle);
      if (got.status != RecvStatus::Value) break;
      out[path_key(got.value->file_path)].push_back(got.value->change);
    }
    return out;
  }

  fs::path root, dir;
  Receiver<std::string> calls;
  // Empty when the watcher could not start; SetUp stops the test in that case, so test bodies use
  // it without asking.
  std::optional<WatchLink> link;
};

TEST_F(InotifyWatch, EachKindOfChangeGivesOneReport) {
  using C = ChangeKind;
  struct Case {
    const char* name;
    void (*act)(const fs::path& file);
    // The reports due for this file, in order; an empty list means the action must go unreported.
    std::vector<C> expect;
  };
  const Case cases[] = {
      {"write", [](const fs::path& f) { write_file(f, "x,y\n9,9\n"); }, {C::Changed}},
      {"append", [](const fs::path& f) { write_file(f, "3,4\n", true); }, {C::Changed}},
      {"truncate", [](const fs::path& f) { fs::resize_file(f, 0); }, {C::Changed}},
      {"replace by rename",
       [](const fs::path& f) {
         // The temporary file lies in the watched directory, so its events reach the watcher as
         // well; they must be filtered out because that name was not asked for.
         write_file(f.string() + ".tmp", "x\n");
         fs::rename(f.string() + ".tmp", f);
       },
       {C::Changed}},
      {"delete", [](const fs::path& f) { fs::remove(f); }, {C::Deleted}},
      {"delete and recreate",
       [](const fs::path& f) {
         fs::remove(f);
         write_file(f, "new\n");
       },
       {C::Changed}},
      {"change then delete",
       [](const fs::path& f) {
         write_file(f, "more\n", true);
         fs::remove(f);
       },
       {C::Deleted}},
      {"move away", [](const fs::path& f) { fs::rename(f, f.string() + ".moved"); }, {C::Changed}},
      {"chmod", [](const fs::path& f) { ::chmod(f.c_str(), 0600); }, {}},
      // Both time stamps, as touch(1) sets them; the kernel reports a change of
      // the modification time alone as a write.
      {"touch", [](const fs::path& f) { ::utimensat(AT_FDCWD, f.c_str(), nullptr, 0); }, {}},
      {"open read close",
       [](const fs::path& f) {
         std::ifstream in(f);
         std::string s;
         in >> s;
       },
       {}},
  };
  // Every file exists before the directory is watched, so its creation is unseen.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    write_file(dir / ("f" + std::to_string(i) + ".csv"), "a,b\n1,2\n");
  }
  // Sum of the expected reports. Eight cases expect one each and chmod, touch and reading expect
  // none, so collect waits for 8.
  std::size_t want = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    send(WatchCommand::watch(dir / ("f" + std::to_string(i) + ".csv")));
    want += cases[i].expect.size();
  }
  // The directory is registered with the first file, so facility calls don't show when the later
  // files are counted. Acting without the barrier could change a file whose watch is still queued.
  barrier();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    cases[i].act(dir / ("f" + std::to_string(i) + ".csv"));
  }
  const auto got = collect(want);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto it = got.find(path_key(dir / ("f" + std::to_string(i) + ".csv")));
    // A file without reports has no entry in the map, which stands for the empty list here.
    const std::vector<C> seen = it == got.end() ? std::vector<C>{} : it->second;
    EXPECT_EQ(seen, cases[i].expect) << cases[i].name;
  }
  // Compares the number of distinct paths with the number of reports. The two agree because no
  // case expects more than one report per file.
  EXPECT_EQ(got.size(), want) << "a temporary or moved-to name was reported";
}

TEST_F(InotifyWatch, BurstOfWritesGivesOneReportAfterQuietPeriod) {
  const fs::path f = dir / "burst.csv";
  write_file(f, "a\n");
  watch_and_wait(f);
  // Each append postpones the report, so the burst counts as one as long as no gap between two
  // writes reaches the quiet period.
  for (int i = 0; i < 20; ++i)
    write_file(f, std::to_string(i) + "\n", true);
  const auto last_write = std::chrono::steady_clock::now();
  auto first = link->events.recv_for(kPatience);
  const auto arrived = std::chrono::steady_clock::now();
  ASSERT_EQ(first.status, RecvStatus::Value);
  EXPECT_EQ(first.value->change, ChangeKind::Changed);
  EXPECT_EQ(first.value->file_path, f);
  EXPECT_GE(arrived - last_write, 400ms);  // never earlier than the quiet period
  // Empty rather than Closed: no second report came, and the watcher still holds its end of the
  // channel.
  EXPECT_EQ(link->events.recv_for(kSettle).status, RecvStatus::Empty);
}

TEST_F(InotifyWatch, SecondWatchOfAFileOutlivesOneUnwatch) {
  const fs::path f = dir / "twice.csv";
  write_file(f, "a\n");
  watch_and_wait(f);
  // The count goes from 1 to 2 and back to 1. Neither step reaches the facility, hence the
  // barrier.
  send(WatchCommand::watch(f));
  send(WatchCommand::unwatch(f));
  barrier();
  write_file(f, "b\n", true);
  auto got = collect(1);
  EXPECT_EQ(got[path_key(f)], std::vector<ChangeKind>{ChangeKind::Changed});

  // This brings the count to 0 and releases the directory, which makes the facility call that the
  // next line waits for.
  send(WatchCommand::unwatch(f));
  ASSERT_TRUE(facility_did("unwatch " + dir.string()));
  write_file(f, "c\n", true);
  EXPECT_EQ(link->events.recv_for(kSettle).status, RecvStatus::Empty);
}

TEST_F(InotifyWatch, UnwatchBeforeReportDropsIt) {
  const fs::path f = dir / "dropped.csv";
  const fs::path other = dir / "kept.csv";
  write_file(f, "a\n");
  write_file(other, "a\n");
  watch_and_wait(f);
  send(WatchCommand::watch(other));
  barrier();
  write_file(f, "b\n", true);
  write_file(other, "b\n", true);
  // Has to arrive within the quiet period, while the change of f is still pending. The report for
  // the other file shows that the wait was long enough for f to have been reported too.
  send(WatchCommand::unwatch(f));
  auto got = collect(1);
  // The size is checked before the map is indexed, since operator[] would insert an entry for a
  // missing key.
  EXPECT_EQ(got.size(), 1u);
  EXPECT_EQ(got[path_key(other)], std::vector<ChangeKind>{ChangeKind::Changed});
}

TEST_F(InotifyWatch, RemovedParentDirectoryStaysDeadUntilWatchedAgain) {
  const fs::path sub = root / "sub";
  const fs::path f = sub / "a.csv";
  fs::create_directories(sub);
  write_file(f, "a\n");
  watch_and_wait(f);
  // The file goes first because fs::remove deletes a directory only when it is empty.
  fs::remove(f);
  fs::remove(sub);
  auto got = collect(1);
  EXPECT_EQ(got[path_key(f)], std::vector<ChangeKind>{ChangeKind::Deleted});

  fs::create_directories(sub);  // same name, new directory: not watched
  write_file(f, "again\n");
  EXPECT_EQ(link->events.recv_for(kSettle).status, RecvStatus::Empty);

  // Without this unwatch the next watch would merely raise the count from 1 to 2, and no facility
  // call would register the new directory.
  send(WatchCommand::unwatch(f));
  watch_and_wait(f);  // registered afresh
  write_file(f, "more\n", true);
  got = collect(1);
  EXPECT_EQ(got[path_key(f)], std::vector<ChangeKind>{ChangeKind::Changed});
}

TEST_F(InotifyWatch, ReportedPathMatchesTheWatchedSpelling) {
  const fs::path f = dir / "spelled.csv";
  write_file(f, "a\n");
  // Doubled slash, single dot and trailing slash are differences that path keys ignore, so the
  // comparison below uses same_path and not plain text.
  const fs::path spelled = root.string() + "//d/./spelled.csv/";
  watch_and_wait(spelled);
  write_file(f, "b\n", true);
  auto first = link->events.recv_for(kPatience);
  ASSERT_EQ(first.status, RecvStatus::Value);
  EXPECT_TRUE(same_path(first.value->file_path, spelled)) << first.value->file_path;
}

// Two spellings that reach one directory share one kernel watch; each is
// reported under its own key, and dropping one must not silence the other.
TEST_F(InotifyWatch, AliasedParentsShareOneKernelWatch) {
  // The kernel resolves "sub/.." through the file system, so sub must exist for that alias to lead
  // back to dir.
  fs::create_directories(dir / "sub");
  fs::create_directory_symlink(dir, root / "link");
  const fs::path real = dir / "a.csv";
  write_file(real, "a\n");
  const fs::path aliases[] = {dir / "sub" / ".." / "a.csv", root / "link" / "a.csv"};
  // Each round ends with both names unwatched, so the second alias starts from zero counts and
  // watch_and_wait sees new facility calls.
  for (const fs::path& alias : aliases) {
    SCOPED_TRACE(alias.string());
    watch_and_wait(real);
    watch_and_wait(alias);
    write_file(real, "b\n", true);
    auto got = collect(2);
    EXPECT_EQ(got[path_key(real)], std::vector<ChangeKind>{ChangeKind::Changed});
    EXPECT_EQ(got[path_key(alias)], std::vector<ChangeKind>{ChangeKind::Changed});

    send(WatchCommand::unwatch(alias));
    ASSERT_TRUE(facility_did("unwatch " + parent_dir(alias)->string()));
    write_file(real, "c\n", true);
    got = collect(1);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(got[path_key(real)], std::vector<ChangeKind>{ChangeKind::Changed});

    // No wait is needed here: commands are applied in order, so the unwatch call awaited below
    // comes after this watch.
    send(WatchCommand::watch(alias));
    send(WatchCommand::unwatch(real));
    ASSERT_TRUE(facility_did("unwatch " + dir.string()));
    write_file(real, "d\n", true);
    got = collect(1);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(got[path_key(alias)], std::vector<ChangeKind>{ChangeKind::Changed});
    send(WatchCommand::unwatch(alias));
    ASSERT_TRUE(facility_did("unwatch " + parent_dir(alias)->string()));
  }
}

// A relative path is reported in the form it was watched in, so it matches.
TEST_F(InotifyWatch, RelativePathIsReportedAsGiven) {
  const fs::path old_cwd = fs::current_path();
  // A relative name is resolved against the working directory of the process, so both the
  // registration and the writes need dir as the current one.
  fs::current_path(dir);
  write_file("rel.csv", "a\n");
  send(WatchCommand::watch("rel.csv"));
  // The textual parent of "rel.csv" is the empty path, so the message ends right after the blank.
  const bool applied = facility_did("watch ");
  write_file("rel.csv", "b\n", true);
  // Restored before the first ASSERT, which would leave the test body and keep the process in a
  // directory that TearDown deletes.
  fs::current_path(old_cwd);
  ASSERT_TRUE(applied);
  auto first = link->events.recv_for(kPatience);
  ASSERT_EQ(first.status, RecvStatus::Value);
  EXPECT_EQ(first.value->file_path, "rel.csv");
}

// Closed, as opposed to Empty after a timeout, shows that the watcher gave up its event sender.
TEST_F(InotifyWatch, ThreadEndsWhenCommandsClose) {
  link->commands.close();
  EXPECT_EQ(link->events.recv_for(kPatience).status, RecvStatus::Closed);
}

// The kernel's own view: one watch per registered inode, none once released.
TEST(InotifyFacility, KernelWatchesFollowNames) {
  char tmpl[] = "/tmp/velmora-watchfd-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path root = tmpl;
  fs::create_directories(root / "d" / "sub");
  auto [tx, rx] = make_unbounded_channel<FacilityItem>();
  auto facility = InotifyFacility::create(std::move(tx));
  ASSERT_TRUE(facility);
  // Linux lists each watch of an inotify descriptor as one "inotify wd:" line in its fdinfo entry,
  // so counting lines gives the kernel's count independently of the facility's own bookkeeping.
  // The mask is printed in hexadecimal and matched as text.
  const auto kernel_watches = [&] {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string((*facility)->inotify_fd()));
    int n = 0;
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("inotify wd:", 0) == 0) {
        ++n;
        EXPECT_NE(line.find("mask:fee"), std::string::npos) << line;
      }
    }
    return n;
  };
  ASSERT_TRUE((*facility)->watch_dir(root / "d"));
  // Another name for the same inode: inotify hands back the existing watch, so the count stays at
  // 1.
  ASSERT_TRUE((*facility)->watch_dir(root / "d" / "sub" / ".."));
  EXPECT_EQ(kernel_watches(), 1);
  ASSERT_TRUE((*facility)->watch_dir(root / "d" / "sub"));
  EXPECT_EQ(kernel_watches(), 2);
  EXPECT_TRUE((*facility)->unwatch_dir(root / "d"));
  // Still 2, because d stays watched through its second name "d/sub/.."; the kernel watch may go
  // only with the last name.
  EXPECT_EQ(kernel_watches(), 2);
  EXPECT_TRUE((*facility)->unwatch_dir(root / "d" / "sub" / ".."));
  EXPECT_TRUE((*facility)->unwatch_dir(root / "d" / "sub"));
  EXPECT_EQ(kernel_watches(), 0);
  // The name was released above, so a second release is an error, as is watching a directory that
  // doesn't exist.
  EXPECT_FALSE((*facility)->unwatch_dir(root / "d"));
  EXPECT_FALSE((*facility)->watch_dir(root / "missing"));
  facility->reset();
  EXPECT_EQ(rx.recv_for(kPatience).status, RecvStatus::Closed);  // its thread ended
  fs::remove_all(root);
}

}  // namespace
}  // namespace velmora::watch

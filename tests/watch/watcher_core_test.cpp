/*
 * Drives WatcherCore directly on the test's thread with made-up times, so quiet periods pass
 * without sleeping. Commands enter through apply, which counts watches per file and files per
 * directory and calls the facility when a directory's count leaves 0 or returns to it. Facility
 * events enter through on_event, which keeps a pending change for a watched file, and flush hands
 * out the changes that have been quiet for 400 ms. The fake facility's log shows which directory
 * calls resulted.
 */
#include "watch/watcher_core.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fake_facility.hpp"

namespace velmora::watch {
namespace {

using std::chrono::milliseconds;
using testing::FakeFacility;
using testing::FakeFacilityLog;
using Calls = std::vector<std::string>;

// Shortens commands, events and flushes to one-line calls, with times given in milliseconds after
// t0. The log is declared before the facility because members are initialised in that order and
// the facility takes a copy of the pointer.
class WatcherCoreTest : public ::testing::Test {
 protected:
  void watch(const char* p) { core.apply(WatchCommand::watch(p), facility); }
  void unwatch(const char* p) { core.apply(WatchCommand::unwatch(p), facility); }
  void event(int at_ms, FsEventKind kind, std::vector<std::filesystem::path> paths) {
    core.on_event({kind, std::move(paths)}, t0 + milliseconds(at_ms));
  }
  std::vector<WatchEvent> flush(int at_ms) { return core.flush(t0 + milliseconds(at_ms)); }

  std::shared_ptr<FakeFacilityLog> log = std::make_shared<FakeFacilityLog>();
  FakeFacility facility{log};
  WatcherCore core;
  // A fixed instant instead of the current time, so results don't depend on how fast the test
  // runs.
  Instant t0 = Instant(std::chrono::hours(1));
};

TEST_F(WatcherCoreTest, TwoWatchesOfOneFileNeedTwoUnwatches) {
  watch("/data/a.csv");
  watch("/data//a.csv");  // the same key
  EXPECT_EQ(core.file_count("/data/a.csv"), 2u);
  // Counts files and not watches: the second watch of the same file leaves it at 1.
  EXPECT_EQ(core.dir_count("/data"), 1u);
  unwatch("/data/./a.csv");
  EXPECT_EQ(core.file_count("/data/a.csv"), 1u);
  EXPECT_EQ(log->snapshot(), Calls{"watch /data"});
  unwatch("/data/a.csv/");
  EXPECT_EQ(core.file_count("/data/a.csv"), 0u);
  EXPECT_EQ(log->snapshot(), (Calls{"watch /data", "unwatch /data"}));
}

TEST_F(WatcherCoreTest, DirectoryRegisteredOncePerFilesInIt) {
  watch("/data/a.csv");
  watch("/data/b.csv");
  EXPECT_EQ(core.dir_count("/data"), 2u);
  unwatch("/data/a.csv");
  EXPECT_EQ(log->snapshot(), Calls{"watch /data"});
  unwatch("/data/b.csv");
  EXPECT_EQ(log->snapshot(), (Calls{"watch /data", "unwatch /data"}));
  watch("/data/a.csv");  // registered again after falling to 0
  EXPECT_EQ(log->snapshot(), (Calls{"watch /data", "unwatch /data", "watch /data"}));
}

TEST_F(WatcherCoreTest, UnwatchOfUnknownPathDoesNothing) {
  unwatch("/data/a.csv");
  watch("/data/a.csv");
  unwatch("/data/a.csv");
  unwatch("/data/a.csv");  // count already 0
  EXPECT_EQ(log->snapshot(), (Calls{"watch /data", "unwatch /data"}));
}

TEST_F(WatcherCoreTest, RootAndRelativeParents) {
  watch("/a.csv");
  // The root has no parent, so its watch and unwatch change the file count without any facility
  // call.
  watch("/");  // counted, but there is no directory to watch
  watch("a.csv");
  watch("./b.csv");
  EXPECT_EQ(core.file_count("/"), 1u);
  // The parent of "a.csv" is the empty path and that of "./b.csv" is "."; they are registered as
  // two directories although both mean the current one.
  EXPECT_EQ(log->snapshot(), (Calls{"watch /", "watch ", "watch ."}));
  unwatch("/");
  EXPECT_EQ(log->snapshot().size(), 3u);
}

TEST_F(WatcherCoreTest, RefusedDirectoryStillCountsAndIsNotRetried) {
  // The fake still records a refused call, so the log counts attempts.
  log->refuse.insert("/gone");
  watch("/gone/a.csv");
  watch("/gone/b.csv");
  EXPECT_EQ(core.dir_count("/gone"), 2u);
  // The second file raises the directory's count from 1 to 2, and only the step from 0 to 1 asks
  // the facility.
  EXPECT_EQ(log->snapshot(), Calls{"watch /gone"});
  unwatch("/gone/a.csv");
  unwatch("/gone/b.csv");
  watch("/gone/a.csv");  // retried only after the count fell to 0
  EXPECT_EQ(log->snapshot(), (Calls{"watch /gone", "unwatch /gone", "watch /gone"}));
}

// Sequences of facility events against the quiet period, with the watched
// files /d/a.csv and /d/b.csv.
TEST_F(WatcherCoreTest, QuietPeriodSequences) {
  using K = FsEventKind;
  struct Step {
    int at_ms;
    K kind;
    std::vector<std::filesystem::path> paths;
  };
  struct Report {
    ChangeKind change;
    const char* path;
  };
  // One sequence of events with the time at which its reports fall due. That time is the last
  // event that counts plus 400 ms: the burst ends at 300 and is due at 700, so a flush at 699
  // gives nothing and one at 700 gives the report. Cases without reports use a time far beyond any
  // quiet period.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int quiet_until_ms;  // a flush just before this reports nothing
    // Must be listed in path order, because the flushed events are sorted by path before they are
    // compared.
    std::vector<Report> reports;
  };
  const std::vector<Case> cases = {
      {"burst",
       {{0, K::ModifyData, {"/d/a.csv"}},
        {100, K::ModifyData, {"/d/a.csv"}},
        {300, K::ModifyData, {"/d/a.csv"}}},
       700,
       {{ChangeKind::Changed, "/d/a.csv"}}},
      {"change then delete",
       {{0, K::ModifyData, {"/d/a.csv"}}, {100, K::Remove, {"/d/a.csv"}}},
       500,
       {{ChangeKind::Deleted, "/d/a.csv"}}},
      {"delete then create",
       {{0, K::Remove, {"/d/a.csv"}}, {100, K::Create, {"/d/a.csv"}}},
       500,
       {{ChangeKind::Changed, "/d/a.csv"}}},
      {"ignored kinds do not postpone",
       {{0, K::ModifyData, {"/d/a.csv"}},
        {300, K::Access, {"/d/a.csv"}},
        {350, K::ModifyMetadata, {"/d/a.csv"}}},
       400,
       {{ChangeKind::Changed, "/d/a.csv"}}},
      {"ignored kinds alone",
       {{0, K::Access, {"/d/a.csv"}}, {0, K::ModifyMetadata, {"/d/a.csv"}}},
       100000,
       {}},
      {"moved away", {{0, K::RenameFrom, {"/d/a.csv"}}}, 400, {{ChangeKind::Changed, "/d/a.csv"}}},
      {"temp file renamed over",
       {{0, K::Create, {"/d/a.csv.tmp"}},
        {10, K::ModifyData, {"/d/a.csv.tmp"}},
        {20, K::RenameFrom, {"/d/a.csv.tmp"}},
        {20, K::RenameTo, {"/d/a.csv"}},
        {20, K::RenameBoth, {"/d/a.csv.tmp", "/d/a.csv"}}},
       420,
       {{ChangeKind::Changed, "/d/a.csv"}}},
      {"rename between watched files",
       {{0, K::RenameBoth, {"/d/a.csv", "/d/b.csv"}}},
       400,
       {{ChangeKind::Changed, "/d/a.csv"}, {ChangeKind::Changed, "/d/b.csv"}}},
      {"unwatched paths and overflow",
       {{0, K::ModifyData, {"/d/c.csv", "/e/a.csv"}}, {0, K::Other, {}}, {0, K::Remove, {"/d"}}},
       100000,
       {}},
      {"first key kept",
       {{0, K::ModifyData, {"/d//a.csv"}}, {10, K::Remove, {"/d/a.csv"}}},
       410,
       {{ChangeKind::Deleted, "/d//a.csv"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatcherCore fresh;
    // Replaces the core so that counts and pending changes of the previous case don't leak into
    // this one. The facility's log keeps growing, but it isn't read here.
    core = fresh;
    watch("/d/a.csv");
    watch("/d/b.csv");
    for (const auto& s : c.steps)
      event(s.at_ms, s.kind, s.paths);
    EXPECT_TRUE(flush(c.quiet_until_ms - 1).empty());
    auto out = flush(c.quiet_until_ms);
    ASSERT_EQ(out.size(), c.reports.size());
    // Sorting makes the comparison independent of the order in which flush returns the files.
    std::sort(out.begin(), out.end(),
              [](const auto& x, const auto& y) { return x.file_path < y.file_path; });
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].change, c.reports[i].change);
      // Compares the exact text, which the "first key kept" case needs: the report must carry
      // "/d//a.csv" from the first event, while path equality would accept "/d/a.csv" too.
      EXPECT_EQ(out[i].file_path.native(), c.reports[i].path);
    }
    // Flushing takes a change out of the pending set; that is why the later flush finds nothing to
    // repeat.
    EXPECT_EQ(core.pending_count(), 0u);
    EXPECT_TRUE(flush(c.quiet_until_ms + 5000).empty());  // reported once
  }
}

TEST_F(WatcherCoreTest, UnwatchDropsPendingChange) {
  watch("/d/a.csv");
  watch("/d/a.csv");
  event(0, FsEventKind::ModifyData, {"/d/a.csv"});
  unwatch("/d/a.csv");  // still watched once: the change survives
  EXPECT_EQ(core.pending_count(), 1u);
  unwatch("/d/a.csv");
  EXPECT_EQ(core.pending_count(), 0u);
  // Watching again starts clean: the change dropped with the last unwatch must not reappear, even
  // at 1000 ms, long after it would have been due.
  watch("/d/a.csv");
  EXPECT_TRUE(flush(1000).empty());
}

// The flush lies 1000 ms before the event, which would make its age negative. It is treated as
// zero, so the change is neither reported early nor lost, and at 1400 its age is 400 ms and it is
// reported.
TEST_F(WatcherCoreTest, ClockBehindEventCountsAsNoAge) {
  watch("/d/a.csv");
  event(1000, FsEventKind::ModifyData, {"/d/a.csv"});
  EXPECT_TRUE(flush(0).empty());
  EXPECT_EQ(flush(1400).size(), 1u);
}

}  // namespace
}  // namespace velmora::watch

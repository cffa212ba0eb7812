// The session writer: writes off the caller's thread, in order, one at a
// time, a newer snapshot replacing a queued older one; flush and the
// destructor wait for what was handed over.

#include "session/session_writer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::session {
namespace {

// Snapshots are told apart by their `active` field.
Session tagged(std::size_t tag) {
  Session s;
  s.active = tag;
  return s;
}

struct Recorder {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::size_t>> writes;
  std::vector<std::thread::id> threads;
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::shared_future<void> gate;  // the first write waits for it

  SessionWriter::Write write() {
    return [this](const std::filesystem::path& file, const Session& s) {
      const int now = ++inside;
      most_inside = std::max(most_inside.load(), now);
      bool first = false;
      {
        std::lock_guard lock(mutex);
        first = writes.empty();
        writes.emplace_back(file.string(), s.active);
        threads.push_back(std::this_thread::get_id());
      }
      if (first && gate.valid()) gate.wait();
      --inside;
      if (file.string() == "fails") return Result<void>(fail(ErrorKind::Io, "disk full"));
      return Result<void>();
    };
  }
};

TEST(SessionWriter, WritesInOrderOffTheCallerAndANewerSnapshotReplacesAQueuedOne) {
  Recorder rec;
  std::promise<void> open_gate;
  rec.gate = open_gate.get_future().share();
  SessionWriter writer(rec.write());
  writer.submit("1.ron", tagged(1));
  // submit returned while the first write is held: the caller never waits.
  while (true) {
    std::lock_guard lock(rec.mutex);
    if (!rec.writes.empty()) break;
  }
  writer.submit("1.ron", tagged(2));
  writer.submit("2.ron", tagged(3));
  writer.submit("1.ron", tagged(4));  // replaces 2, keeps its place before 2.ron
  open_gate.set_value();
  EXPECT_TRUE(writer.flush());

  const std::vector<std::pair<std::string, std::size_t>> want = {
      {"1.ron", 1}, {"1.ron", 4}, {"2.ron", 3}};
  EXPECT_EQ(rec.writes, want);
  EXPECT_EQ(rec.most_inside.load(), 1) << "never two writes at once";
  for (const std::thread::id& id : rec.threads)
    EXPECT_NE(id, std::this_thread::get_id());
}

TEST(SessionWriter, FlushReportsTheLastWriteAndTheDestructorFinishesTheQueue) {
  Recorder rec;
  {
    SessionWriter writer(rec.write());
    EXPECT_TRUE(writer.flush()) << "nothing handed over";
    EXPECT_EQ(writer.report().take(), std::nullopt);
    writer.submit("fails", tagged(1));
    EXPECT_FALSE(writer.flush());
    // The reason reaches the window, which tells the person.
    EXPECT_EQ(writer.report().take(), (SaveOutcome{false, "disk full"}));
    EXPECT_EQ(writer.report().take(), std::nullopt) << "taken once";
    writer.submit("3.ron", tagged(2));
    writer.submit("4.ron", tagged(3));
  }  // the exit path: nothing handed over is lost
  ASSERT_EQ(rec.writes.size(), 3u);
  EXPECT_EQ(rec.writes.back(), (std::pair<std::string, std::size_t>{"4.ron", 3}));
}

}  // namespace
}  // namespace velmora::session

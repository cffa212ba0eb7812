/*
 * Hands values to the background drop, waits for it to finish, then reads a shared log to see
 * which threads ran the destructors.
 */
#include "core/background_drop.hpp"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Records the thread that destroys it.
struct Tracked {
  std::shared_ptr<std::vector<std::thread::id>> log;
  std::shared_ptr<std::mutex> mutex;
  Tracked(std::shared_ptr<std::vector<std::thread::id>> l, std::shared_ptr<std::mutex> m)
      : log(std::move(l)), mutex(std::move(m)) {}
  // Must be declared, because the destructor suppresses the implicit move. It also rules out
  // copies, so one object per value still holds a log.
  Tracked(Tracked&& o) noexcept = default;
  ~Tracked() {
    if (!log) return;  // moved from
    std::lock_guard lock(*mutex);
    log->push_back(std::this_thread::get_id());
  }
};

TEST(BackgroundDrop, ValuesAreDestroyedOnceEachAndNotOnTheCallingThread) {
  auto log = std::make_shared<std::vector<std::thread::id>>();
  auto mutex = std::make_shared<std::mutex>();
  for (int i = 0; i < 3; ++i)
    drop_in_background(Tracked(log, mutex));
  std::vector<int> big(1 << 20, 7);
  drop_in_background(std::move(big));
  // Without this wait the log could hold fewer than three entries.
  wait_for_background_drops();
  std::lock_guard lock(*mutex);
  ASSERT_EQ(log->size(), 3u);
  for (std::thread::id id : *log)
    EXPECT_NE(id, std::this_thread::get_id());
}

}  // namespace
}  // namespace velmora

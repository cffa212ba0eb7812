#include "core/background_drop.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmora {
namespace {

// Lives for the whole process (never destroyed, so the detached thread never
// sees it go away at exit).
struct DropQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::function<void()>> items;
  bool busy = false;
  bool started = false;
  bool failed = false;

  void loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return !items.empty(); });
      std::function<void()> item = std::move(items.front());
      items.pop_front();
      busy = true;
      lock.unlock();
      item();
      item = nullptr;  // the value goes here, outside the lock
      lock.lock();
      busy = false;
      if (items.empty()) idle.notify_all();
    }
  }
};

DropQueue& queue() {
  static DropQueue* q = new DropQueue();
  return *q;
}

}  // namespace

void run_in_background_drop(std::function<void()> destroy) {
  DropQueue& q = queue();
  {
    std::lock_guard lock(q.mutex);
    if (!q.started && !q.failed) {
      try {
        std::thread([&q] { q.loop(); }).detach();
        q.started = true;
      } catch (const std::system_error&) {
        q.failed = true;
      }
    }
    if (q.started) {
      q.items.push_back(std::move(destroy));
      q.wake.notify_one();
      return;
    }
  }
  destroy();  // no thread: freed here, late but correct
}

void wait_for_background_drops() {
  DropQueue& q = queue();
  std::unique_lock lock(q.mutex);
  q.idle.wait(lock, [&q] { return q.items.empty() && !q.busy; });
}

}  // namespace velmora

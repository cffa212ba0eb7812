#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/tab_worker_thread.hpp"

namespace velmora::engine {
namespace {

// Never destroyed: its thread may still be joining a stuck worker while the
// process exits, and must not meet a destroyed queue.
class Reaper {
 public:
  void hand_over(WorkerThread worker) {
    std::unique_lock lock(mutex_);
    if (!started_) {
      try {
        std::thread([this] { run(); }).detach();
        started_ = true;
      } catch (const std::system_error&) {
        // No thread for the reaper: let the worker go on detached.
        return;
      }
    }
    queue_.push_back(std::move(worker));
    handed_ += 1;
    cv_.notify_all();
  }

  void wait_idle() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = handed_;
    cv_.wait(lock, [&] { return joined_ >= target; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return !queue_.empty(); });
      WorkerThread w = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      w.join();
      lock.lock();
      joined_ += 1;
      cv_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<WorkerThread> queue_;
  std::uint64_t handed_ = 0;
  std::uint64_t joined_ = 0;
  bool started_ = false;
};

Reaper& reaper() {
  static Reaper* r = new Reaper;
  return *r;
}

}  // namespace

void reap_in_background(WorkerThread worker) {
  if (!worker.running()) return;
  reaper().hand_over(std::move(worker));
}

void wait_for_reaped_workers() {
  reaper().wait_idle();
}

}  // namespace velmora::engine

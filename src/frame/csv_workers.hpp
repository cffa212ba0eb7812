#pragma once
// The reader's worker pool for one call (internal to src/frame): runs index
// loops inline with one thread, otherwise on a TBB arena limited to the
// requested thread count. Tasks never throw.
// `start` runs a loop in the background on the same arena, so a caller can
// go on (say, parse the next input) while the workers finish it.
//
// The arenas live for the whole process, one per thread count: a load calls
// the reader once per batch, and an arena made per call has its workers
// join, leave and fall asleep again every few milliseconds.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

namespace velmora::frame::detail {

// A loop started by Workers::start. Destroying it waits for the loop.
class BackgroundLoop {
 public:
  BackgroundLoop() = default;
  BackgroundLoop(const BackgroundLoop&) = delete;
  BackgroundLoop& operator=(const BackgroundLoop&) = delete;
  ~BackgroundLoop() { wait(); }

  // Blocks until every index of the loop has run. Any thread.
  void wait() {
    std::unique_lock lock(mutex_);
    done_cv_.wait(lock, [&] { return done_; });
  }

 private:
  friend class Workers;
  // Notifies under the lock: the waiter may destroy the loop as soon as it
  // sees done_, so nothing here may touch it after the unlock.
  void mark_done() {
    std::lock_guard lock(mutex_);
    done_ = true;
    done_cv_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;  // guarded by mutex_
};

class Workers {
 public:
  // 0 = as many threads as the machine has.
  explicit Workers(unsigned threads) {
    threads_ = threads ? threads : static_cast<unsigned>(tbb::info::default_concurrency());
    if (threads_ == 0) threads_ = 1;
    if (threads_ > 1) arena_ = &shared_arena(threads_);
  }
  unsigned threads() const { return threads_; }

  // f(i) for every i in [0, n) on the arena's workers, in the background;
  // inline before returning with one thread or one index. `f` must stay
  // callable, and what it touches alive, until the loop's wait returns.
  template <class F>
  std::unique_ptr<BackgroundLoop> start(std::size_t n, F f) {
    auto loop = std::make_unique<BackgroundLoop>();
    if (threads_ == 1 || n <= 1) {
      for (std::size_t i = 0; i < n; ++i)
        f(i);
      loop->mark_done();
      return loop;
    }
    // Enqueued, not spawned: the arena's workers take it even after this
    // thread leaves the arena.
    arena_->enqueue([n, f = std::move(f), l = loop.get()] {
      each_in_pool(n, f);
      l->mark_done();
    });
    return loop;
  }

  // f(i) for every i in [0, n), each index one task.
  template <class F>
  void for_each(std::size_t n, F&& f) {
    if (threads_ == 1 || n <= 1) {
      for (std::size_t i = 0; i < n; ++i)
        f(i);
      return;
    }
    arena_->execute([&] { each_in_pool(n, f); });
  }

 private:
  // f(i) for every i in [0, n) on the calling arena's threads, one task each.
  template <class F>
  static void each_in_pool(std::size_t n, F& f) {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, n, 1),
        [&](const tbb::blocked_range<std::size_t>& r) {
          for (std::size_t i = r.begin(); i != r.end(); ++i)
            f(i);
        },
        tbb::simple_partitioner());
  }

  // Never destroyed: readers may still run while statics are torn down.
  static tbb::task_arena& shared_arena(unsigned threads) {
    static std::mutex mutex;
    static auto* arenas = new std::map<unsigned, std::unique_ptr<tbb::task_arena>>();
    std::lock_guard lock(mutex);
    auto& a = (*arenas)[threads];
    if (!a) a = std::make_unique<tbb::task_arena>(static_cast<int>(threads));
    return *a;
  }

  unsigned threads_ = 1;
  tbb::task_arena* arena_ = nullptr;
};

}  // namespace velmora::frame::detail

#pragma once
// The reader's worker pool for one call (internal to src/frame): runs index
// loops inline with one thread, otherwise on a TBB arena limited to the
// requested thread count. Tasks never throw.
//
// The arenas live for the whole process, one per thread count: a load calls
// the reader once per batch, and an arena made per call has its workers
// join, leave and fall asleep again every few milliseconds.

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

class Workers {
 public:
  // 0 = as many threads as the machine has.
  explicit Workers(unsigned threads) {
    threads_ = threads ? threads : static_cast<unsigned>(tbb::info::default_concurrency());
    if (threads_ == 0) threads_ = 1;
    if (threads_ > 1) arena_ = &shared_arena(threads_);
  }
  unsigned threads() const { return threads_; }

  // f(i) for every i in [0, n), each index one task.
  template <class F>
  void for_each(std::size_t n, F&& f) {
    if (threads_ == 1 || n <= 1) {
      for (std::size_t i = 0; i < n; ++i)
        f(i);
      return;
    }
    arena_->execute([&] {
      tbb::parallel_for(
          tbb::blocked_range<std::size_t>(0, n, 1),
          [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t i = r.begin(); i != r.end(); ++i)
              f(i);
          },
          tbb::simple_partitioner());
    });
  }

 private:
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

#pragma once
// The reader's worker pool for one call (internal to src/frame): runs index
// loops inline with one thread, otherwise on a TBB arena limited to the
// requested thread count. Tasks never throw.

#include <cstddef>
#include <optional>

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
    if (threads_ > 1) arena_.emplace(static_cast<int>(threads_));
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
  unsigned threads_ = 1;
  std::optional<tbb::task_arena> arena_;
};

}  // namespace velmora::frame::detail

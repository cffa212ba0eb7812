#pragma once
// A thread handle that can be waited for with a bound, for the load worker
// and the encoding probe alike. A thread that does not end in time is let go
// (detached): it owns all it touches, so the main thread never freezes on a
// worker stuck in a read.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "core/clock.hpp"

namespace velmora::engine {

class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(WorkerThread&&) noexcept = default;
  WorkerThread& operator=(WorkerThread&& o) noexcept;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  // Lets a thread still running go on detached; never blocks.
  ~WorkerThread();

  // Runs `body` (move-only callables welcome) on a new unnamed thread;
  // nullopt when no thread could be started.
  template <class F>
  static std::optional<WorkerThread> start(F body) {
    WorkerThread w;
    w.done_ = std::make_shared<Done>();
    try {
      w.thread_ = std::thread([done = w.done_, body = std::move(body)]() mutable {
        // The body and all it holds are gone before `done` is raised, so a
        // join that sees it waits for nothing more than the thread's exit.
        try {
          F run = std::move(body);
          run();
        } catch (...) {
          // The body reports its own failures; nothing may escape the thread.
        }
        mark_done(*done);
      });
    } catch (const std::system_error&) {
      return std::nullopt;
    }
    return w;
  }

  // Waits up to `bound` for the body to return. True when it did and the
  // thread was joined; false when it was detached (or there was none).
  bool join_for(Nanos bound);

  // True once the body has returned (the thread is then about to exit).
  bool finished() const;
  // Waits for the thread without a bound; for the reaper only.
  void join();

  bool running() const { return thread_.joinable(); }

 private:
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  static void mark_done(Done& done);
  std::thread thread_;
  std::shared_ptr<Done> done_;
};

// Takes a thread that is still running (a load worker stuck in a read or
// not yet past its cancel check) and joins it on one long-lived background
// thread, in hand-over order, so the caller never waits. The worker owns all
// it touches; its channels are closed by then, so nothing it still sends
// reaches anyone.
void reap_in_background(WorkerThread worker);

// Blocks until every worker handed over so far has been joined (tests).
void wait_for_reaped_workers();

}  // namespace velmora::engine

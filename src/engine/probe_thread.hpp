#pragma once
// The encoding probe's thread, owned by the reading state of one source.
//
// Releasing it raises the cancel flag and joins the thread, waiting at most
// the bound given at start: the probe looks at the flag before each read of
// at most 64 KiB, so it normally ends within one read. A probe stuck longer in
// a read (a stalled file system) is detached rather than freezing its owner;
// that is safe because the probe touches only what it owns (its file handle,
// its sender and its copy of the flag).
//
// Thread affinity: start, stop and destruction run on the owner's thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace velmora::engine {

class ProbeThread {
 public:
  static constexpr std::chrono::milliseconds kDefaultJoinBound{2000};

  ProbeThread() = default;
  ProbeThread(ProbeThread&&) noexcept = default;
  ProbeThread& operator=(ProbeThread&& other) noexcept;
  ProbeThread(const ProbeThread&) = delete;
  ProbeThread& operator=(const ProbeThread&) = delete;
  ~ProbeThread() { stop(); }

  // Runs `body` (movable, called once) on a new thread. Throws
  // std::system_error when no thread can be started.
  template <class Body>
  static ProbeThread start(Body body, std::shared_ptr<std::atomic<bool>> cancel,
                           std::chrono::milliseconds join_bound = kDefaultJoinBound) {
    ProbeThread p;
    p.done_ = std::make_shared<Done>();
    p.cancel_ = std::move(cancel);
    p.join_bound_ = join_bound;
    p.thread_ = std::thread([done = p.done_, body = std::move(body)]() mutable {
      // The body is destroyed before `done` is raised, so everything it holds
      // is released once a join is known to be quick.
      try {
        Body run = std::move(body);
        run();
      } catch (...) {
      }
      mark_done(*done);
    });
    return p;
  }

  // Raises the cancel flag, then joins within the bound or detaches. True when
  // the thread was joined (or none ran). Idempotent.
  bool stop();

  bool joinable() const { return thread_.joinable(); }

 private:
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  static void mark_done(Done& d);
  std::thread thread_;
  std::shared_ptr<Done> done_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::chrono::milliseconds join_bound_{kDefaultJoinBound};
};

}  // namespace velmora::engine

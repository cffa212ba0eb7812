#pragma once
// The encoding probe's thread, owned by the reading state of one source.
//
// Releasing it raises the cancel flag and joins the thread, waiting at most
// the bound given at start: the probe looks at the flag before each read of
// at most 64 KiB, so it normally ends within one read. A probe stuck longer in
// a read (a stalled file system) is detached rather than freezing its owner;
// that is safe because the probe touches only what it owns (its file handle,
// its sender and its copy of the flag). The bounded join is WorkerThread's.
//
// Thread affinity: start, stop and destruction run on the owner's thread.

#include <chrono>
#include <optional>
#include <utility>

#include "core/cancel.hpp"
#include "engine/tab_worker_thread.hpp"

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

  // Runs `body` (movable, called once) on a new thread; the result is not
  // joinable when no thread could be started.
  template <class Body>
  static ProbeThread start(Body body, CancelFlag cancel,
                           std::chrono::milliseconds join_bound = kDefaultJoinBound) {
    ProbeThread p;
    p.thread_ = WorkerThread::start(std::move(body));
    p.cancel_ = std::move(cancel);
    p.join_bound_ = join_bound;
    return p;
  }

  // Raises the cancel flag, then joins within the bound or detaches. True when
  // the thread was joined (or none ran). Idempotent.
  bool stop();

  bool joinable() const { return thread_ && thread_->running(); }

 private:
  std::optional<WorkerThread> thread_;
  CancelFlag cancel_;
  std::chrono::milliseconds join_bound_{kDefaultJoinBound};
};

}  // namespace velmora::engine

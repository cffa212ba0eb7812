#pragma once
// A tab's link to its load worker, and how a worker is started and stopped.
//
// Thread affinity: the link lives in the tab on the main thread. The worker
// shares only the channel ends, the cancel flag and the panicked flag.
// Stopping never waits longer than the link's join bound: a worker that does
// not end in time (stuck in a read) is let go and ends on its own later.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/channel.hpp"
#include "engine/load_msg.hpp"
#include "engine/load_worker.hpp"
#include "engine/tab_worker_thread.hpp"

namespace velmora::engine {

// Long enough for a worker to finish the chunk it is reading.
inline constexpr std::chrono::milliseconds kWorkerJoinBound{1000};

struct LoadLink {
  Receiver<LoadMsg> messages;  // bounded, kLoadChannelCapacity
  CancelFlag cancel;
  Sender<ParseDecision> decisions;
  std::optional<WorkerThread> worker;  // absent once joined, or for a worker without a thread
  std::shared_ptr<std::atomic<bool>> panicked;  // raised by the worker body on a broken invariant
  Nanos join_bound = kWorkerJoinBound;

  LoadLink() = default;
  LoadLink(LoadLink&&) noexcept = default;
  LoadLink& operator=(LoadLink&& o) noexcept;
  ~LoadLink();
};

enum class WorkerEnd : std::uint8_t {
  Returned,  // ended normally (or had no thread)
  Panicked,  // ended on a broken invariant
  Detached,  // did not end within the bound and was let go
};

// Raises cancel, sends Cancel on the decision channel (a failed send is
// ignored), closes the message channel, waits for the worker up to the bound
// and closes the decision channel. Idempotent; never blocks past the bound.
WorkerEnd stop_load_link(LoadLink& link);

struct WorkerStart {
  bool started = false;
  std::optional<WorkerThread> thread;
};

// Starts the worker body for a tab. Tests inject one that keeps the inputs
// and feeds the tab's channel themselves.
using LoadWorkerStarter = std::function<WorkerStart(LoadWorkerInputs)>;

// The default starter: load_worker on a new unnamed thread.
WorkerStart start_load_worker_thread(LoadWorkerInputs inputs);

}  // namespace velmora::engine

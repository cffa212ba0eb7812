#pragma once
// A tab's link to its load worker, and how a worker is started and stopped.
//
// Thread affinity: the link lives in the tab on the main thread. The worker
// shares only the channel ends, the cancel flag and the panicked flag.
// Stopping never waits: a worker that has not ended yet (stuck in a read, or
// not yet at its next cancel check) is handed to the reaper and ends on its
// own later, with its channels closed.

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

struct LoadLink {
  Receiver<LoadMsg> messages;  // bounded, kLoadChannelCapacity
  CancelFlag cancel;
  Sender<ParseDecision> decisions;
  std::optional<WorkerThread> worker;  // absent once joined, or for a worker without a thread
  std::shared_ptr<std::atomic<bool>> panicked;  // raised by the worker body on a broken invariant

  LoadLink() = default;
  LoadLink(LoadLink&&) noexcept = default;
  LoadLink& operator=(LoadLink&& o) noexcept;
  ~LoadLink();
};

enum class WorkerEnd : std::uint8_t {
  Returned,  // ended normally (or had no thread)
  Panicked,  // ended on a broken invariant
  Reaped,    // still running; handed to the reaper
};

// Raises cancel, sends Cancel on the decision channel (a failed send is
// ignored), closes the message channel, joins a worker that has already
// ended or hands a running one to the reaper, and closes the decision
// channel. The panicked flag is raised before the worker's channel closes,
// so a worker that broke down is reported as such even when reaped.
// Idempotent; never blocks.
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

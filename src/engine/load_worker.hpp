#pragma once
// The load worker: the body of the thread that reads one tab's file batch by
// batch and tells the tab what it learns as a stream of LoadMsg values.
//
// Thread affinity: `load_worker` runs on its own thread and never touches the
// tab; the tab drains the message channel on the main thread and answers a
// ParseError over the decision channel. The worker owns its TableSource.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/channel.hpp"
#include "core/repaint.hpp"
#include "core/result.hpp"
#include "engine/load_msg.hpp"
#include "engine/table_source.hpp"

namespace velmora::engine {

using SourceFactory = std::function<Result<std::unique_ptr<TableSource>>(const std::string& path,
                                                                         const LoadOptions&)>;

struct LoadWorkerInputs {
  Sender<LoadMsg> messages;  // bounded, kLoadChannelCapacity
  Receiver<ParseDecision> decisions;
  std::string path;
  LoadOptions options;
  RepaintHandle repaint;
  CancelFlag cancel;   // set by the main thread only
  SourceFactory open;  // empty: open_table_source
  // Raised before the message channel closes when the body threw, so the tab
  // can tell a broken invariant from a silent end.
  std::shared_ptr<std::atomic<bool>> panicked;
};

// How often a worker waiting for a decision looks at the cancel flag and at
// whether the tab still listens.
inline constexpr std::chrono::milliseconds kDecisionPoll{20};
// Sleep between attempts while the message channel is full.
inline constexpr std::chrono::milliseconds kFullChannelRetry{5};

// The thread body; no result. Ends after End, after Failed, on cancel, on the
// decision Cancel, or when the tab no longer listens. Never throws.
void load_worker(LoadWorkerInputs inputs);

// True when delivered. False when the tab no longer listens, or when the
// cancel flag is set while the channel is full (a message that fits is sent
// even after cancel).
bool send_load_msg(Sender<LoadMsg>& messages, LoadMsg message, const CancelFlag& cancel);

}  // namespace velmora::engine

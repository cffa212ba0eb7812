/*
 * Ends a tab's load worker without waiting for its work: assignment and destruction both go
 * through stop_load_link, which signals the worker and then joins or hands over its thread.
 */
#include "engine/tab_load_link.hpp"

#include <utility>

#include "core/cancel.hpp"

namespace velmora::engine {

LoadLink& LoadLink::operator=(LoadLink&& o) noexcept {
  if (this != &o) {
    // The old worker is stopped while this link still holds its flag and channels, which the moves
    // below replace.
    stop_load_link(*this);
    messages = std::move(o.messages);
    cancel = std::move(o.cancel);
    decisions = std::move(o.decisions);
    worker = std::move(o.worker);
    // Moving from an optional leaves it engaged, so it is emptied by hand.
    o.worker.reset();
    panicked = std::move(o.panicked);
  }
  return *this;
}

LoadLink::~LoadLink() {
  stop_load_link(*this);
}

WorkerEnd stop_load_link(LoadLink& link) {
  raise_cancel(link.cancel);
  link.decisions.try_send(ParseDecision::Cancel);
  // A worker waiting for room in the channel gives up once it is closed.
  link.messages.close();
  bool reaped = false;
  if (link.worker) {
    if (link.worker->finished()) {
      link.worker->join();
    } else {
      reap_in_background(std::move(*link.worker));
      reaped = true;
    }
    link.worker.reset();
  }
  link.decisions.close();
  // Tested first, so a panic outranks Reaped; otherwise a repeated call finds no worker and gives
  // Returned.
  if (link.panicked && link.panicked->load()) return WorkerEnd::Panicked;
  return reaped ? WorkerEnd::Reaped : WorkerEnd::Returned;
}

WorkerStart start_load_worker_thread(LoadWorkerInputs inputs) {
  std::optional<WorkerThread> t =
      WorkerThread::start([in = std::move(inputs)]() mutable { load_worker(std::move(in)); });
  if (!t) return {};
  return WorkerStart{true, std::move(t)};
}

}  // namespace velmora::engine

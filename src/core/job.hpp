#pragma once
// Background jobs: one short-lived worker per request that owns its snapshot
// and sends exactly one result. A job slot holds the receiving end; an empty
// slot means no job of that kind is in flight.
//
// A worker that throws or returns no result closes its channel without a
// value; the owner sees that as a dead worker. Dropping a slot raises the
// job's cancel flag so abandoned jobs can stop early.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cancel.hpp"
#include "core/channel.hpp"
#include "core/repaint.hpp"

namespace velmora {

// Where job bodies run. The default starts a detached thread; tests use an
// inline or a deferred spawner so the order of completion is theirs to pick.
class JobSpawner {
 public:
  virtual ~JobSpawner() = default;
  // False when the body could not be started (it is then dropped unrun).
  virtual bool spawn(std::function<void()> body) = 0;
  // The same, told the job's label ("compute", "rechunk", …; empty for an
  // unlabelled job). Spawners that tell jobs apart by kind override it.
  virtual bool spawn_labelled(std::string_view label, std::function<void()> body) {
    (void)label;
    return spawn(std::move(body));
  }
};

class ThreadSpawner final : public JobSpawner {
 public:
  bool spawn(std::function<void()> body) override;
};
JobSpawner& thread_spawner();

// Blocks until every body started on a ThreadSpawner so far has ended and
// dropped what it captured (tests, before they check for leaks or exit).
void wait_for_thread_jobs();

class InlineSpawner final : public JobSpawner {
 public:
  bool spawn(std::function<void()> body) override {
    body();
    return true;
  }
};

// Keeps bodies until the test runs them, in any order.
class DeferredSpawner final : public JobSpawner {
 public:
  bool spawn(std::function<void()> body) override {
    bodies.push_back(std::move(body));
    return true;
  }
  void run(std::size_t i) {
    auto b = std::move(bodies.at(i));
    bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(i));
    b();
  }
  void run_all() {
    while (!bodies.empty())
      run(0);
  }
  std::vector<std::function<void()>> bodies;
};

template <class T>
class JobSlot {
 public:
  JobSlot() = default;
  JobSlot(const JobSlot&) = delete;
  JobSlot& operator=(const JobSlot&) = delete;
  JobSlot(JobSlot&& o) noexcept
      : receiver_(std::move(o.receiver_)),
        cancel_(std::move(o.cancel_)),
        label_(std::move(o.label_)) {}
  JobSlot& operator=(JobSlot&& o) noexcept {
    if (this != &o) {
      clear();
      receiver_ = std::move(o.receiver_);
      cancel_ = std::move(o.cancel_);
      label_ = std::move(o.label_);
    }
    return *this;
  }
  ~JobSlot() { clear(); }

  bool empty() const { return !receiver_; }
  const std::string& label() const { return label_; }

  // Abandons the job in flight, if any: raises its cancel flag and forgets it.
  void clear() {
    raise_cancel(cancel_);
    cancel_.reset();
    receiver_.close();
    receiver_ = Receiver<T>();
  }

  void arm(Receiver<T> rx, CancelFlag cancel, std::string label) {
    clear();
    receiver_ = std::move(rx);
    cancel_ = std::move(cancel);
    label_ = std::move(label);
  }

  Receiver<T>& receiver() { return receiver_; }

 private:
  Receiver<T> receiver_;
  CancelFlag cancel_;
  std::string label_;
};

enum class JobState { Idle, Pending, Ready, Died };

template <class T>
struct JobPoll {
  JobState state = JobState::Idle;
  std::optional<T> value;  // set when Ready
  std::string label;       // the slot's label, for the dead-worker line
};

// Never blocks. Ready and Died leave the slot empty.
template <class T>
JobPoll<T> poll_job_result(JobSlot<T>& slot) {
  JobPoll<T> out;
  if (slot.empty()) return out;
  auto r = slot.receiver().try_recv();
  out.label = slot.label();
  switch (r.status) {
    case RecvStatus::Empty:
      out.state = JobState::Pending;
      return out;
    case RecvStatus::Value:
      out.state = JobState::Ready;
      out.value = std::move(r.value);
      break;
    case RecvStatus::Closed:
      out.state = JobState::Died;
      break;
  }
  // The job is over: forget it without raising a flag nobody reads any more.
  slot.arm(Receiver<T>(), nullptr, std::string());
  return out;
}

// The text written to standard error when a labelled job ends without a result.
std::string dead_worker_line(const std::string& label);
void report_dead_worker(const std::string& label);

// Starts `fn(cancel)` on `spawner`; its optional result is sent back to
// `slot`, then a repaint is requested. `fn` returns std::optional<T>; nullopt
// or an exception means no result. False (slot left empty) when the job could
// not be started, so the caller can keep the request pending.
template <class T, class F>
bool spawn_job(JobSlot<T>& slot, std::string label, F fn, JobSpawner& spawner,
               RepaintHandle repaint = {}) {
  auto [tx, rx] = make_unbounded_channel<T>();
  CancelFlag cancel = make_cancel_flag();
  slot.arm(std::move(rx), cancel, label);
  bool started = spawner.spawn_labelled(label, [tx = std::move(tx), cancel, fn = std::move(fn),
                                                repaint = std::move(repaint)]() mutable {
    try {
      std::optional<T> result = fn(static_cast<const std::atomic<bool>&>(*cancel));
      if (result) tx.try_send(*result);
    } catch (...) {
      // Swallowed on purpose: the closed channel is how the owner learns of it.
    }
    tx.close();
    repaint.request_repaint();
  });
  if (!started) slot.arm(Receiver<T>(), nullptr, std::string());
  return started;
}

}  // namespace velmora

#pragma once
// The update-check thread: when checks run by themselves, and the thread body.
// Thread affinity: everything here runs on the update-check thread, except
// update_thread_start, which the main thread calls once.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/channel.hpp"
#include "core/clock.hpp"
#include "core/repaint.hpp"
#include "update/check.hpp"
#include "update/semver.hpp"
#include "update/status.hpp"

namespace velmora::update {

struct ScheduleTimes {
  std::vector<Nanos> retry_delays{std::chrono::seconds(60),  std::chrono::seconds(300),
                                  std::chrono::seconds(300), std::chrono::seconds(300),
                                  std::chrono::seconds(300), std::chrono::seconds(300)};
  Nanos long_delay = std::chrono::seconds(86400);
};

// Retry index and settled flag. Failures after the first success never
// shorten the delay; the retry index never resets.
class RetrySchedule {
 public:
  explicit RetrySchedule(ScheduleTimes times = {}) : times_(std::move(times)) {}

  void start(bool checked_at_start, bool ok) { settled_ = !checked_at_start || ok; }
  void on_check(bool ok) {
    if (ok) settled_ = true;
  }
  Nanos next_delay() {
    if (settled_ || retry_index_ >= times_.retry_delays.size()) {
      settled_ = true;
      return times_.long_delay;
    }
    return times_.retry_delays[retry_index_++];
  }

 private:
  ScheduleTimes times_;
  std::size_t retry_index_ = 0;
  bool settled_ = true;
};

// Runs `check` at start (if asked), then on every request and whenever the
// delay runs out; returns when the request channel is disconnected. Requests
// are not coalesced: each one causes one check.
void run_check_schedule(Receiver<CheckRequest>& requests, bool check_at_start,
                        const ScheduleTimes& times, const std::function<bool()>& check);

// One check: Checking, then Ready / UpToDate / Failed. True when it ended without an error.
bool run_update_check(UpdateShared& shared, const RepaintHandle& repaint, const SemVer& running,
                      const UpdateConfig& config);

struct UpdateThreadStart {
  Receiver<CheckRequest> requests;
  std::shared_ptr<UpdateShared> shared;
  RepaintHandle repaint;
  SemVer running;
  bool check_at_start = true;
  UpdateConfig config;
};

// The thread body.
void update_check_thread(UpdateThreadStart start);

// Starts the detached thread, unless the build has no release origin, in which
// case the receiver is dropped at once. False when no thread was started.
bool update_thread_start(UpdateThreadStart start);

}  // namespace velmora::update

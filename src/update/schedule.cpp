/*
 * Runs the update checks on a detached background thread. A check follows each request and each
 * elapsed delay, and its result feeds the retry schedule that sets the next delay. The loop ends
 * when the request channel is closed.
 */
#include "update/schedule.hpp"

#include <thread>

namespace velmora::update {

void run_check_schedule(Receiver<CheckRequest>& requests, bool check_at_start,
                        const ScheduleTimes& times, const std::function<bool()>& check) {
  RetrySchedule schedule(times);
  // When the first check is skipped, true is passed as its result.
  schedule.start(check_at_start, check_at_start ? check() : true);
  while (true) {
    Nanos delay = schedule.next_delay();
    auto got = requests.recv_for(delay);
    if (got.status == RecvStatus::Closed) return;
    // Reached on a timeout as well as on a request.
    schedule.on_check(check());
  }
}

bool run_update_check(UpdateShared& shared, const RepaintHandle& repaint, const SemVer& running,
                      const UpdateConfig& config) {
  set_update_status(shared, repaint, {UpdateStatus::Kind::Checking, {}});
  auto outcome = check_for_update(running, shared, repaint, config);
  if (!outcome) {
    set_update_status(shared, repaint, {UpdateStatus::Kind::Failed, {}});
    return false;
  }
  // The call can succeed with nothing found, so success has two statuses.
  if (*outcome)
    set_update_status(shared, repaint, UpdateStatus::ready(std::move(**outcome)));
  else
    set_update_status(shared, repaint, {UpdateStatus::Kind::UpToDate, {}});
  return true;
}

void update_check_thread(UpdateThreadStart start) {
  run_check_schedule(start.requests, start.check_at_start, ScheduleTimes{}, [&] {
    return run_update_check(*start.shared, start.repaint, start.running, start.config);
  });
}

bool update_thread_start(UpdateThreadStart start) {
  if (start.config.origin.empty()) return false;  // updates disabled in this build
  std::thread(update_check_thread, std::move(start)).detach();
  return true;
}

}  // namespace velmora::update

/*
 * Guards deadline and pending flag with one mutex, so a request joins either the coming take or
 * the one after.
 */
#include "runner/wake.hpp"

namespace velmora::runner {

void WakeQueue::request(Clock::time_point at) {
  std::lock_guard lock(mutex_);
  if (!earliest_ || at < *earliest_) earliest_ = at;
  // While a wake-up is pending, even an earlier deadline posts nothing.
  if (!wake_pending_) {
    wake_pending_ = true;
    if (post_wake_) post_wake_();
  }
}

std::optional<WakeQueue::Clock::time_point> WakeQueue::take() {
  std::lock_guard lock(mutex_);
  wake_pending_ = false;
  auto out = earliest_;
  earliest_.reset();
  return out;
}

}  // namespace velmora::runner

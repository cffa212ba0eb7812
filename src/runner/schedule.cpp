/*
 * Holds pending frame wishes and the auto-save deadline and turns them into a sleep time for an
 * event loop. The earliest wish, held back by the frame-rate cap, sets the next frame. After
 * acting, the loop must call frame_started or saved; otherwise the deadline stays due and the wait
 * stays 0.
 */
#include "runner/schedule.hpp"

#include <algorithm>
#include <limits>

namespace velmora::runner {

FrameSchedule::FrameSchedule(Time start, Duration min_interval, Duration save_interval)
    : min_interval_(min_interval), save_interval_(save_interval) {
  if (save_interval_ > Duration::zero()) save_at_ = start + save_interval_;
}

void FrameSchedule::request_frame_at(Time t) {
  auto since_epoch = std::chrono::ceil<std::chrono::milliseconds>(t.time_since_epoch());
  wanted_.insert(Time(std::chrono::duration_cast<Duration>(since_epoch)));
}

void FrameSchedule::request_frame_now(Time now) {
  if (!asap_ || now < *asap_) asap_ = now;
}

std::optional<FrameSchedule::Time> FrameSchedule::next_frame_time() const {
  std::optional<Time> first = asap_;
  if (!wanted_.empty() && (!first || *wanted_.begin() < *first)) first = *wanted_.begin();
  if (!first) return std::nullopt;
  Time t = *first;
  // With a 16 ms cap, a frame at 100 and a wish at 105 give 116; the first frame is not held back.
  if (last_frame_) t = std::max(t, *last_frame_ + min_interval_);
  return t;
}

bool FrameSchedule::frame_due(Time now) const {
  auto t = next_frame_time();
  return t && now >= *t;
}

void FrameSchedule::frame_started(Time now) {
  last_frame_ = now;
  if (asap_ && *asap_ <= now) asap_.reset();
  wanted_.erase(wanted_.begin(), wanted_.upper_bound(now));
}

void FrameSchedule::saved(Time now) {
  if (save_interval_ > Duration::zero()) save_at_ = now + save_interval_;
}

int FrameSchedule::wait_timeout_ms(Time now) const {
  std::optional<Time> deadline = next_frame_time();
  if (save_at_ && (!deadline || *save_at_ < *deadline)) deadline = save_at_;
  if (!deadline) return -1;
  if (*deadline <= now) return 0;
  auto left = *deadline - now;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  constexpr auto kMax = static_cast<long long>(std::numeric_limits<int>::max());
  // Without the clamp, a deadline more than about 24 days away could narrow to a negative number,
  // which would mean waiting without a timeout.
  return static_cast<int>(std::min<long long>(ms, kMax));
}

}  // namespace velmora::runner

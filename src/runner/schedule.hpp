#pragma once
// When the event loop runs its next frame and how long it may sleep.
// Pure state, driven by the loop on the main thread; times are injected.

#include <chrono>
#include <optional>
#include <set>

namespace velmora::runner {

class FrameSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;
  using Duration = Clock::duration;

  // `min_interval` caps the frame rate when frames are asked for back to back
  // (swap intervals do nothing on some X servers, and a loop that redraws at
  // once would spin). `save_interval` of zero turns auto-save off.
  FrameSchedule(Time start, Duration min_interval, Duration save_interval);

  // A frame is wanted at `t`. Every wish is kept until a frame runs at or
  // after it: a frame now does not cancel a worker's wish for one in 2 s.
  // Wishes are rounded up to whole milliseconds, so repeated wishes for one
  // moment collapse into one.
  void request_frame_at(Time t);
  // Exact, not rounded: input and "repaint now" must not wait for a tick.
  void request_frame_now(Time now);

  // The time the next frame may run, honouring the frame-rate cap; none when
  // nothing asked for one.
  std::optional<Time> next_frame_time() const;
  bool frame_due(Time now) const;
  // Record that a frame starts at `now`: every wish up to `now` is satisfied.
  void frame_started(Time now);

  bool save_due(Time now) const { return save_at_ && now >= *save_at_; }
  std::optional<Time> save_time() const { return save_at_; }
  void saved(Time now);

  // Milliseconds to sleep in SDL_WaitEventTimeout before the next deadline
  // (frame or save), rounded up so the loop never wakes early and spins; 0
  // when something is due; -1 when nothing is pending (wait for an event).
  int wait_timeout_ms(Time now) const;

 private:
  Duration min_interval_;
  Duration save_interval_;
  std::optional<Time> asap_;
  std::set<Time> wanted_;
  std::optional<Time> last_frame_;
  std::optional<Time> save_at_;
};

}  // namespace velmora::runner

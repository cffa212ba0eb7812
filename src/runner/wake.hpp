#pragma once
// Repaint wishes from any thread, handed to the event loop. Wishes coalesce:
// the earliest deadline is kept and at most one wake-up is in flight.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace velmora::runner {

class WakeQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // `post_wake` interrupts the loop's wait (SDL_PushEvent of a user event);
  // it is called with the queue's lock held, so it must not call back.
  explicit WakeQueue(std::function<void()> post_wake) : post_wake_(std::move(post_wake)) {}

  // Any thread.
  void request(Clock::time_point at);
  // Main thread: the earliest deadline asked for since the last take, and
  // re-arms the wake-up.
  std::optional<Clock::time_point> take();

 private:
  std::mutex mutex_;
  std::function<void()> post_wake_;
  std::optional<Clock::time_point> earliest_;
  bool wake_pending_ = false;
};

}  // namespace velmora::runner

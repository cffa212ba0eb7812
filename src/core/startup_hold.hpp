#pragma once
// A process-wide hold on bulk background work while the window starts: the
// program closes it before its loads start and opens it once the first
// frame is presented, so a load's later batches do not take the cores the
// window's start-up needs. Open unless closed: programs without a window
// never wait. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace velmora {

class StartupHold {
 public:
  // `on_open`, if given, runs once, on the thread that next opens the hold
  // (open() or a wait that reaches its limit), outside the lock.
  void close(std::function<void()> on_open = {});
  void open();
  // Returns once the hold is open or `limit` has passed, whichever is first;
  // a wait that reaches the limit opens the hold.
  void wait(std::chrono::milliseconds limit);
  // For work that is put off rather than waited for while the window starts.
  bool is_closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable opened_;
  bool closed_ = false;            // guarded by mutex_
  std::function<void()> on_open_;  // guarded by mutex_
};

// The hold the program's loads wait at after their first batch.
StartupHold& startup_hold();

}  // namespace velmora

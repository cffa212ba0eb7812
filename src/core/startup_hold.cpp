#include "core/startup_hold.hpp"

namespace velmora {

void StartupHold::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

void StartupHold::open() {
  {
    std::lock_guard lock(mutex_);
    closed_ = false;
  }
  opened_.notify_all();
}

void StartupHold::wait(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // A window that never shows its first frame must not hold every later
  // batch for the limit again: once it has passed, the hold stays open.
  if (!opened_.wait_for(lock, limit, [&] { return !closed_; })) closed_ = false;
}

bool StartupHold::is_closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

StartupHold& startup_hold() {
  static StartupHold* hold = new StartupHold;  // never destroyed: workers may outlive main
  return *hold;
}

}  // namespace velmora

#include "core/startup_hold.hpp"

#include <utility>

namespace velmora {

void StartupHold::close(std::function<void()> on_open) {
  std::lock_guard lock(mutex_);
  closed_ = true;
  on_open_ = std::move(on_open);
}

void StartupHold::open() {
  std::function<void()> on_open;
  {
    std::lock_guard lock(mutex_);
    closed_ = false;
    on_open = std::exchange(on_open_, {});
  }
  opened_.notify_all();
  if (on_open) on_open();
}

void StartupHold::wait(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (opened_.wait_for(lock, limit, [&] { return !closed_; })) return;
  // A window that never shows its first frame must not hold every later
  // batch for the limit again: once it has passed, the hold stays open.
  lock.unlock();
  open();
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

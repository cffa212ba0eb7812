#include "engine/probe_thread.hpp"

#include <utility>

namespace velmora::engine {

ProbeThread& ProbeThread::operator=(ProbeThread&& other) noexcept {
  if (this != &other) {
    stop();
    thread_ = std::move(other.thread_);
    done_ = std::move(other.done_);
    cancel_ = std::move(other.cancel_);
    join_bound_ = other.join_bound_;
  }
  return *this;
}

void ProbeThread::mark_done(Done& d) {
  std::lock_guard lock(d.mutex);
  d.done = true;
  d.cv.notify_all();
}

bool ProbeThread::stop() {
  if (!thread_.joinable()) return true;
  if (cancel_) cancel_->store(true, std::memory_order_release);
  bool finished;
  {
    std::unique_lock lock(done_->mutex);
    finished = done_->cv.wait_for(lock, join_bound_, [&] { return done_->done; });
  }
  if (finished) {
    thread_.join();
  } else {
    thread_.detach();
  }
  done_.reset();
  return finished;
}

}  // namespace velmora::engine

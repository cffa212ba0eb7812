/*
 * Stops a probe by cancel flag and bounded join, which move assignment also does before taking
 * over another thread.
 */
#include "engine/probe_thread.hpp"

namespace velmora::engine {

ProbeThread& ProbeThread::operator=(ProbeThread&& other) noexcept {
  if (this != &other) {
    stop();
    thread_ = std::move(other.thread_);
    cancel_ = std::move(other.cancel_);
    join_bound_ = other.join_bound_;
  }
  return *this;
}

bool ProbeThread::stop() {
  if (!joinable()) {
    thread_.reset();
    return true;
  }
  // Raised before the join, so the wait can end early.
  raise_cancel(cancel_);
  const bool joined = thread_->join_for(join_bound_);
  // Emptied even after a timed-out join, so a second call returns true.
  thread_.reset();
  return joined;
}

}  // namespace velmora::engine

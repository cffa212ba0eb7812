#pragma once
// The one cancel flag of background work: the owner raises it when the work
// is no longer wanted, the worker polls it between steps and stops early. A
// null flag is never raised. Raising is a release and polling an acquire, so
// whatever the owner wrote before raising is seen by a worker that stops.
// Any thread.

#include <atomic>
#include <memory>

namespace velmora {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

inline CancelFlag make_cancel_flag() {
  return std::make_shared<std::atomic<bool>>(false);
}

inline void raise_cancel(const CancelFlag& flag) {
  if (flag) flag->store(true, std::memory_order_release);
}

// Job bodies see the flag itself, kernels a pointer that may be null.
inline bool is_cancelled(const std::atomic<bool>& flag) {
  return flag.load(std::memory_order_acquire);
}
inline bool is_cancelled(const std::atomic<bool>* flag) {
  return flag && is_cancelled(*flag);
}
inline bool is_cancelled(const CancelFlag& flag) {
  return is_cancelled(flag.get());
}

}  // namespace velmora

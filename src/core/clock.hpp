#pragma once
// Injectable monotonic time, so time-based rules (drain budgets, throttles,
// notice expiry) can be tested exactly.

#include <atomic>
#include <chrono>

namespace velmora {

using Instant = std::chrono::steady_clock::time_point;
using Nanos = std::chrono::nanoseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
};

// Shared process-wide real clock.
const Clock& steady_clock();

// Moves only when told to. Thread-safe reads.
class TestClock final : public Clock {
 public:
  TestClock() : ticks_(std::chrono::steady_clock::now().time_since_epoch().count()) {}
  Instant now() const override {
    return Instant(std::chrono::steady_clock::duration(ticks_.load()));
  }
  void advance(Nanos d) {
    ticks_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(d).count();
  }

 private:
  std::atomic<std::chrono::steady_clock::rep> ticks_;
};

}  // namespace velmora

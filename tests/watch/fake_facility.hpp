#pragma once
// A facility that records what the watcher asks of it; items are pushed by the
// test itself through the item channel.

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "watch/facility.hpp"

namespace velmora::watch::testing {

struct FakeFacilityLog {
  std::mutex mutex;
  std::vector<std::string> calls;  // "watch <dir>" / "unwatch <dir>"
  std::set<std::string> refuse;    // directories whose watch fails
  std::atomic<bool> released{false};

  std::vector<std::string> snapshot() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

class FakeFacility final : public Facility {
 public:
  explicit FakeFacility(std::shared_ptr<FakeFacilityLog> log) : log_(std::move(log)) {}
  ~FakeFacility() override { log_->released = true; }

  Result<void> watch_dir(const std::filesystem::path& dir) override {
    std::lock_guard lock(log_->mutex);
    log_->calls.push_back("watch " + dir.string());
    if (log_->refuse.contains(dir.string())) return fail(ErrorKind::Io, "refused");
    return {};
  }
  Result<void> unwatch_dir(const std::filesystem::path& dir) override {
    std::lock_guard lock(log_->mutex);
    log_->calls.push_back("unwatch " + dir.string());
    return {};
  }

 private:
  std::shared_ptr<FakeFacilityLog> log_;
};

}  // namespace velmora::watch::testing

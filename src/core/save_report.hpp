#pragma once
// How the latest background save of a file came out, handed from the thread
// that wrote it to the main thread, which tells the person when saving fails
// (standard error stays quiet).
//
// Thread affinity: report from any thread; take on the main thread.

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/repaint.hpp"

namespace velmora {

struct SaveOutcome {
  bool ok = true;
  std::string reason;  // why the save failed; empty when it succeeded

  bool operator==(const SaveOutcome&) const = default;
};

class SaveReport {
 public:
  // Asked for a frame at every report: an idle window waits for its next
  // event, and a failure should not wait for the person's next input.
  void set_wake(RepaintHandle wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
  }

  void report(SaveOutcome outcome) {
    RepaintHandle wake;
    {
      std::lock_guard lock(mutex_);
      latest_ = std::move(outcome);
      wake = wake_;
    }
    wake.request_repaint();
  }

  // The latest outcome reported since the last take, if any.
  std::optional<SaveOutcome> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(latest_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<SaveOutcome> latest_;
  RepaintHandle wake_;
};

}  // namespace velmora

#pragma once
// The open dialog on its own thread, so the window keeps drawing (a load in
// another tab keeps showing progress) while the person chooses a file.
//
// One dialog at a time: a request while one is open is ignored. The answer
// is a message the frame picks up with take_answer; the dialog's thread asks
// for that frame. Dropping the job (the window closes) raises its cancel
// flag and waits for the thread, which ends its dialog within about 100 ms.
//
// Thread affinity: every member is called on the main thread; the dialog
// function runs on the job's thread and shares only the cancel flag and the
// answer's slot.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/repaint.hpp"

namespace velmora::app::window {

struct DialogAnswer {
  std::optional<std::filesystem::path> chosen;  // none: cancelled, or no dialog
};

class OpenDialogJob {
 public:
  // Blocks until the dialog closes; looks at the flag while it waits.
  using Dialog =
      std::function<std::optional<std::filesystem::path>(const std::atomic<bool>& cancel)>;

  explicit OpenDialogJob(Dialog dialog) : dialog_(std::move(dialog)) {}
  OpenDialogJob(const OpenDialogJob&) = delete;
  OpenDialogJob& operator=(const OpenDialogJob&) = delete;
  ~OpenDialogJob();

  // Opens the dialog unless one is open (or no thread can be started).
  bool start(RepaintHandle repaint);
  // True from start until the answer was taken.
  bool is_open() const { return thread_.joinable(); }
  // The answer once the dialog has closed; none while it is open or idle.
  std::optional<DialogAnswer> take_answer();

 private:
  struct Shared {
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::optional<DialogAnswer> answer;
  };
  Dialog dialog_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace velmora::app::window

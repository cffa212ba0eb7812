/*
 * Runs one dialog call on a worker thread and hands its answer back through state that both sides
 * co-own. The joinable thread doubles as the busy mark: start refuses while it is set, and
 * take_answer clears it by joining.
 */
#include "app_window/open_dialog_job.hpp"

#include <system_error>
#include <utility>

namespace velmora::app::window {

OpenDialogJob::~OpenDialogJob() {
  if (!thread_.joinable()) return;
  shared_->cancel.store(true);
  thread_.join();
}

bool OpenDialogJob::start(RepaintHandle repaint) {
  if (thread_.joinable()) return false;
  auto shared = std::make_shared<Shared>();
  try {
    thread_ = std::thread([shared, dialog = dialog_, repaint = std::move(repaint)] {
      DialogAnswer a;
      try {
        a.chosen = dialog(shared->cancel);
      } catch (...) {
        // A dialog that broke down behaves as cancelled.
      }
      {
        std::lock_guard lock(shared->mutex);
        shared->answer = std::move(a);
      }
      repaint.request_repaint();
    });
  } catch (const std::system_error&) {
    return false;
  }
  // Stored only once the thread exists, so a failed start leaves the job idle; the worker holds
  // its own reference and does not read this member.
  shared_ = std::move(shared);
  return true;
}

std::optional<DialogAnswer> OpenDialogJob::take_answer() {
  if (!thread_.joinable()) return std::nullopt;
  std::optional<DialogAnswer> a;
  {
    std::lock_guard lock(shared_->mutex);
    a = std::exchange(shared_->answer, std::nullopt);
  }
  if (!a) return std::nullopt;
  thread_.join();  // the answer is the thread's last act
  shared_.reset();
  return a;
}

}  // namespace velmora::app::window

/*
 * Carries the update status to the window through one mutex-guarded record, and check requests the
 * other way over a channel. The writer replaces the whole status; the window takes a copy and
 * judges visibility on that, without the lock.
 */
#include "update/status.hpp"

#include <sys/stat.h>

#include <string>

namespace velmora::update {

void set_update_status(UpdateShared& shared, const RepaintHandle& repaint, UpdateStatus status) {
  {
    std::lock_guard lock(shared.mutex);
    shared.status = std::move(status);
  }
  // Called after the lock is released, so a window that wakes at once need not wait for this
  // thread.
  repaint.request_repaint();
}

UpdateSnapshot read_update_status(UpdateShared& shared) {
  std::lock_guard lock(shared.mutex);
  return {shared.status, shared.show_until};
}

void request_manual_check(UpdateLink& link, Instant now) {
  if (link.shared) {
    std::lock_guard lock(link.shared->mutex);
    // Set before the request goes out, so the statuses that check brings are already visible.
    link.shared->show_until = now + kManualShowWindow;
  }
  (void)link.check_requests.try_send(CheckRequest{});
}

bool status_visible(const UpdateSnapshot& snap, Instant now) {
  using K = UpdateStatus::Kind;
  switch (snap.status.kind) {
    case K::Idle:
      return false;
    case K::Ready:
    case K::Failed:
      return true;
    case K::Checking:
    case K::UpToDate:
    case K::Downloading:
      return snap.show_until && now < *snap.show_until;
  }
  return false;
}

bool installed_by_package_manager(std::string_view marker) {
  struct stat st {};
  return ::stat(std::string(marker).c_str(), &st) == 0;
}

}  // namespace velmora::update

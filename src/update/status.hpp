#pragma once
// The status the window sees of the update-check thread, the record both
// share, and the request link. The mutex guards only two small fields and is
// never held across network or file work.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/channel.hpp"
#include "core/clock.hpp"
#include "core/repaint.hpp"

namespace velmora::update {

struct UpdateStatus {
  enum class Kind : std::uint8_t { Idle, Checking, UpToDate, Downloading, Ready, Failed };
  Kind kind = Kind::Idle;
  std::string version;  // Ready only: canonical release version

  static UpdateStatus ready(std::string v) { return {Kind::Ready, std::move(v)}; }
  friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

// Checking, UpToDate and Downloading are shown only until `show_until`.
inline constexpr std::chrono::seconds kManualShowWindow{20};

struct UpdateShared {
  std::mutex mutex;  // "updater status mutex"
  UpdateStatus status;
  std::optional<Instant> show_until;
};

struct UpdateSnapshot {
  UpdateStatus status;
  std::optional<Instant> show_until;
};

struct CheckRequest {};

// Held by the application record; dropping it ends the thread.
struct UpdateLink {
  Sender<CheckRequest> check_requests;
  std::shared_ptr<UpdateShared> shared;
};

// Replaces the status under the mutex, then asks for a repaint.
void set_update_status(UpdateShared& shared, const RepaintHandle& repaint, UpdateStatus status);

// A copy of both fields, taken under the mutex. Called by the window each frame.
UpdateSnapshot read_update_status(UpdateShared& shared);

// Help > "Check for Updates": shows passing statuses for 20 s from `now` and
// sends one request (a failed send is ignored).
void request_manual_check(UpdateLink& link, Instant now);

// Whether the notice shows this status at `now`.
bool status_visible(const UpdateSnapshot& snap, Instant now);

inline constexpr std::string_view kPackageMarker = "/var/lib/dpkg/info/velmora.list";

// True when the marker's metadata can be read (following links; a directory counts).
bool installed_by_package_manager(std::string_view marker = kPackageMarker);

}  // namespace velmora::update

#pragma once
// What the status bar is told about self-update each frame. Main thread; the
// updater's shared record is locked only while its two fields are copied.

#include <cstdint>
#include <optional>
#include <string>

#include "core/clock.hpp"
#include "update/status.hpp"

namespace velmora::app {

struct UpdateIndicator {
  // In the order the status bar ranks them.
  enum class Kind : std::uint8_t {
    None,
    Ready,        // staged; `version` is the new release
    JustUpdated,  // this start installed `version`
    Failed,
    Checking,
    UpToDate,
    Downloading,
  };
  Kind kind = Kind::None;
  std::string version;  // Ready and JustUpdated only
  friend bool operator==(const UpdateIndicator&, const UpdateIndicator&) = default;
};

// The passing statuses (Checking, UpToDate, Downloading) show only while
// `recent`; Ready and Failed always; Idle never.
UpdateIndicator map_update_status(const update::UpdateStatus& status, bool recent);

struct IndicatorReading {
  UpdateIndicator indicator;
  // Set while a passing status is shown: one frame is wanted when it ends,
  // so it disappears without input.
  std::optional<Nanos> repaint_after;
};

// A just-updated note wins and the updater is not consulted. Otherwise the
// status is "recent" while its show-until instant lies after `now`. A null
// record (no updater) reads as Idle.
IndicatorReading read_update_indicator(const std::optional<std::string>& just_updated,
                                       update::UpdateShared* shared, Instant now);

}  // namespace velmora::app

/*
 * Turns the updater's shared status into the indicator for the status bar: read_update_indicator
 * takes a snapshot, decides from its show-until instant whether the status is recent, and lets
 * map_update_status choose what to show.
 */
#include "app_model/frame_update_indicator.hpp"

namespace velmora::app {

UpdateIndicator map_update_status(const update::UpdateStatus& status, bool recent) {
  using S = update::UpdateStatus::Kind;
  using K = UpdateIndicator::Kind;
  switch (status.kind) {
    case S::Idle:
      return {};
    case S::Checking:
      return {recent ? K::Checking : K::None, {}};
    case S::UpToDate:
      return {recent ? K::UpToDate : K::None, {}};
    case S::Downloading:
      return {recent ? K::Downloading : K::None, {}};
    case S::Ready:
      return {K::Ready, status.version};
    case S::Failed:
      return {K::Failed, {}};
  }
  // A kind matching no case reads as None.
  return {};
}

IndicatorReading read_update_indicator(const std::optional<std::string>& just_updated,
                                       update::UpdateShared* shared, Instant now) {
  if (just_updated) return {{UpdateIndicator::Kind::JustUpdated, *just_updated}, std::nullopt};
  if (!shared) return {};
  const update::UpdateSnapshot snap = update::read_update_status(*shared);
  IndicatorReading out;
  bool recent = false;
  // The strict comparison keeps the delay above zero: 3 s before the end asks for a frame in 3 s,
  // and at the end itself for none.
  if (snap.show_until && *snap.show_until > now) {
    recent = true;
    out.repaint_after = *snap.show_until - now;
  }
  out.indicator = map_update_status(snap.status, recent);
  return out;
}

}  // namespace velmora::app

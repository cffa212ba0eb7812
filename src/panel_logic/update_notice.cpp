/*
 * Turns the updater's snapshot into the notice the status bar shows, and works out the sizes and
 * steps of the zoom control. update_notice_kind picks the state, shown_update_notice words it
 * through update_status_text and drops it if dismissed, and update_notice_width measures the
 * result. update_notice_expiry needs the same arguments as update_notice_kind, so that the repaint
 * time fits the notice on screen. No state is kept here: time, dismissal and scale come in as
 * arguments.
 */
#include "panel_logic/update_notice.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "panel_logic/status_texts.hpp"

namespace velmora::ui {

namespace {

using Kind = UpdateNoticeKind::Kind;
using Status = update::UpdateStatus::Kind;

// Ready and Failed are left out, so update_notice_expiry gives no end time for them.
bool passing(Status s) {
  return s == Status::Checking || s == Status::UpToDate || s == Status::Downloading;
}

}  // namespace

UpdateNoticeKind update_notice_kind(const std::optional<std::string>& just_updated,
                                    const update::UpdateSnapshot& snap, Instant now) {
  // Presence alone decides: the snapshot is not looked at, and even an empty string gives
  // JustUpdated.
  if (just_updated) return {Kind::JustUpdated, *just_updated};
  if (!update::status_visible(snap, now)) return {};
  switch (snap.status.kind) {
    case Status::Idle:
      return {};
    case Status::Ready:
      return {Kind::Ready, snap.status.version};
    case Status::Failed:
      return {Kind::Failed, {}};
    case Status::Checking:
      return {Kind::Checking, {}};
    case Status::UpToDate:
      return {Kind::UpToDate, {}};
    case Status::Downloading:
      return {Kind::Downloading, {}};
  }
  return {};
}

std::optional<Instant> update_notice_expiry(const std::optional<std::string>& just_updated,
                                            const update::UpdateSnapshot& snap, Instant now) {
  if (just_updated || !passing(snap.status.kind) || !update::status_visible(snap, now))
    return std::nullopt;
  return snap.show_until;
}

std::optional<UpdateNotice> update_status_text(const UpdateNoticeKind& kind) {
  switch (kind.kind) {
    case Kind::None:
      return std::nullopt;
    case Kind::Ready:
      // The four flags follow the field order error, success, clickable, dismissable.
      return UpdateNotice{
          "Restart to update", fmt::format("Version {}", kind.version), false, false, true, true};
    case Kind::JustUpdated:
      return UpdateNotice{
          fmt::format("Updated to {}", kind.version), std::nullopt, false, true, false, true};
    case Kind::Failed:
      return UpdateNotice{"Update check failed", std::nullopt, true, false, false, true};
    case Kind::Checking:
      return UpdateNotice{"Checking for updates\u2026", std::nullopt, false, false, false, false};
    case Kind::UpToDate:
      return UpdateNotice{"Up to date", std::nullopt, false, false, false, true};
    case Kind::Downloading:
      return UpdateNotice{"Downloading update\u2026", std::nullopt, false, false, false, false};
  }
  return std::nullopt;
}

std::optional<UpdateNotice> shown_update_notice(const UpdateNoticeKind& kind,
                                                const std::optional<std::string>& dismissed) {
  std::optional<UpdateNotice> n = update_status_text(kind);
  // Dismissing "Updated to 2.1" leaves "Updated to 2.2" visible, since the version is part of that
  // text.
  if (n && dismissed && n->text == *dismissed) return std::nullopt;
  return n;
}

float update_notice_width(const UpdateNotice& notice, const Measurer& measure) {
  const float tw = measure(TextFamily::Monospace, kNoticeTextSize, notice.text);
  // A text 60 wide gives 76, or 92 with the close box.
  return tw + 16.0f + (notice.dismissable ? 16.0f : 0.0f);
}

ZoomGroupWidths zoom_group_widths(float table_text_scale, const Measurer& measure) {
  ZoomGroupWidths w;
  w.percent = measure(TextFamily::Monospace, 11.5f, zoom_percent_text(table_text_scale)) + 16.0f;
  return w;
}

float apply_zoom_step(ZoomStep step, float value, float min, float max) {
  float next = 1.0f;
  switch (step) {
    case ZoomStep::Reset:
      next = 1.0f;
      break;
    case ZoomStep::Plus:
      next = value + kZoomStep;
      // NaN has to be caught before the clamp: its comparisons are all false, so std::clamp would
      // return it unchanged.
      if (std::isnan(next)) return max;
      break;
    case ZoomStep::Minus:
      next = value - kZoomStep;
      if (std::isnan(next)) return min;
      break;
  }
  // Needs min <= max. With limits 0.6 and 2.0, Plus at 1.95 gives 2.05, which is cut to 2.0.
  return std::clamp(next, min, max);
}

float zoom_step_button_width(std::string_view text, const Measurer& measure) {
  // A text 7 wide gives 17 and is raised to 18; one 12 wide gives 22.
  return std::max(18.0f, measure(TextFamily::Monospace, 11.0f, text) + 10.0f);
}

}  // namespace velmora::ui

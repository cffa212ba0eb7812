#pragma once
// The status bar's update notice and its zoom control, without drawing:
// what the notice shows for the updater's state, which notices the user
// dismissed, the notice's and the zoom group's sizes, and the zoom steppers
// with their limits. Pure functions; main thread (the updater's state is
// copied out under its mutex before the bar is drawn).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "style/measurer.hpp"
#include "ui_action/ui_action.hpp"
#include "update/status.hpp"

namespace velmora::ui {

struct UpdateNoticeKind {
  enum class Kind : std::uint8_t {
    None,
    JustUpdated,
    Ready,
    Failed,
    Checking,
    UpToDate,
    Downloading
  };
  Kind kind = Kind::None;
  std::string version;  // JustUpdated and Ready only
  friend bool operator==(const UpdateNoticeKind&, const UpdateNoticeKind&) = default;
};

// The just-updated note wins for the whole run; Checking, UpToDate and
// Downloading show only while show_until lies ahead of `now`.
UpdateNoticeKind update_notice_kind(const std::optional<std::string>& just_updated,
                                    const update::UpdateSnapshot& snap, Instant now);

// When a passing status is shown, the moment it goes away: the frame asks
// for a repaint then, so it vanishes without input.
std::optional<Instant> update_notice_expiry(const std::optional<std::string>& just_updated,
                                            const update::UpdateSnapshot& snap, Instant now);

struct UpdateNotice {
  std::string text;
  std::optional<std::string> detail;  // the label's tooltip
  bool error = false;
  bool success = false;
  bool clickable = false;  // a click restarts into the staged update
  bool dismissable = false;
  friend bool operator==(const UpdateNotice&, const UpdateNotice&) = default;
};

// None for Kind::None.
std::optional<UpdateNotice> update_status_text(const UpdateNoticeKind& kind);

// The notice to measure and draw this frame, if any: none when its text
// equals the dismissed text, whatever its detail.
std::optional<UpdateNotice> shown_update_notice(const UpdateNoticeKind& kind,
                                                const std::optional<std::string>& dismissed);

// The notice bar: text width (monospace 11) + 16, + 16 more with a close box; 20 high.
inline constexpr float kNoticeHeight = 20.0f;
inline constexpr float kNoticeTextSize = 11.0f;
float update_notice_width(const UpdateNotice& notice, const Measurer& measure);

// Zoom limits and step.
inline constexpr float kTableTextScaleMin = 0.6f;
inline constexpr float kInterfaceScaleMin = 0.8f;
inline constexpr float kZoomScaleMax = 2.0f;
inline constexpr float kZoomStep = 0.1f;

// The zoom group: percent box (text width at monospace 11.5 + 16) then a
// 14-point chevron box.
inline constexpr float kZoomChevronWidth = 14.0f;
struct ZoomGroupWidths {
  float percent = 0;
  float chevron = kZoomChevronWidth;
  float total() const { return percent + chevron; }
};
ZoomGroupWidths zoom_group_widths(float table_text_scale, const Measurer& measure);

// The popup's rows.
struct ZoomRow {
  std::string_view id;
  std::string_view label;
  float min;
  float max;
  bool sets_zoom_factor;  // the interface row: the toolkit's zoom follows
};
inline constexpr std::array<ZoomRow, 2> kZoomRows{{
    {"table_text", "Table text", kTableTextScaleMin, kZoomScaleMax, false},
    {"interface", "Interface", kInterfaceScaleMin, kZoomScaleMax, true},
}};

enum class ZoomStep : std::uint8_t { Minus, Reset, Plus };

// The value after a step, kept within [min, max]; a value that is not a
// number becomes the limit of the step's direction (1.0 for Reset).
float apply_zoom_step(ZoomStep step, float value, float min, float max);

// A step button: the larger of 18 and the text's width (monospace 11) + 10; 18 high.
inline constexpr float kZoomStepHeight = 18.0f;
float zoom_step_button_width(std::string_view text, const Measurer& measure);

// Texts.
inline constexpr std::string_view kZoomMinusText = "\u2212";
inline constexpr std::string_view kZoomPlusText = "+";
inline constexpr std::string_view kZoomResetHover = "Reset to 100%";
inline constexpr std::string_view kZoomPercentHover = "Reset table text to 100%";
inline constexpr std::string_view kZoomChevronHover = "Zoom options";
inline constexpr std::string_view kDismissHover = "Dismiss";
inline constexpr float kZoomPopupWidth = 200.0f;

}  // namespace velmora::ui

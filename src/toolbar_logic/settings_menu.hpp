#pragma once
// The Settings menu's decisions: the percent text of the two scale fields
// and its strict reading, keeping a typed or dragged scale inside its range
// (never NaN), and the flips of theme and density. Pure; main thread.

#include <optional>
#include <string>
#include <string_view>

#include "style/style.hpp"

namespace velmora::ui {

// The value × 100 to the nearest whole number, then "%": 1.25 -> "125%".
// A non-finite value (never stored) shows as "0%".
std::string percent_drag_format(double value);

// Trailing "%" signs and surrounding white space removed, then a plain
// decimal number (sign, digits with an optional point, optional exponent)
// divided by 100: "125 %" -> 1.25. No result for anything else, including
// "nan", "inf", hex and numbers too large to be finite.
std::optional<double> percent_drag_parse(std::string_view text);

// The scale a field stores for a candidate value: limited to lo..hi; a
// non-finite candidate keeps the current value (or 1.0 when that is not
// finite either), so a NaN can never reach the zoom or a font size.
float settle_scale(double candidate, float current, float lo, float hi);

struct ScaleField {
  std::string_view label;
  float lo = 0.0f, hi = 0.0f;
  float speed = 0.01f;
  std::string_view tooltip;
};
// "UI Size" (0.8 .. 2.0) and "Text Size" (0.6 .. 2.0).
const ScaleField& ui_size_field();
const ScaleField& text_size_field();

inline Theme toggled_theme(Theme t) {
  return t == Theme::Dark ? Theme::Light : Theme::Dark;
}
inline Density toggled_density(Density d) {
  return d == Density::Compact ? Density::Comfortable : Density::Compact;
}

// "Warn about extra columns" is ticked while the notice is not hidden.
inline bool warn_extra_columns_ticked(bool hide_ragged_row_notice) {
  return !hide_ragged_row_notice;
}

}  // namespace velmora::ui

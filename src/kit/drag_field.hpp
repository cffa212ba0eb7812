#pragma once
// A drag-value field whose shown text and typed text go through the
// caller's own conversions, not the toolkit's printf formats: a drag moves
// the value by `speed` per point the pointer moved since the press (measured
// in pixels and taken as points at the scale of the press, so a field that
// changes the interface scale does not feed back into its own drag, and a
// drag out and back gives the start value), a double click or Ctrl+click lets
// the user type one. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kit/geometry.hpp"

namespace velmora::kit {

struct DragFieldSpec {
  float lo = 0.0f, hi = 1.0f;  // dragged and typed values are clamped to these
  float speed = 0.01f;         // value change per point dragged
  float width = 70.0f;
  std::function<std::string(double)> format;                     // the shown text
  std::function<std::optional<double>(std::string_view)> parse;  // typed text; none keeps the value
  // The pointer in the window's own units (pixels), unrounded, and the size
  // of one unit in points. Without it the drag reads ImGui's position, which
  // is floored to whole points.
  std::optional<Vec2> pointer_window;
  float window_to_points = 0.0f;
};

// Draws the field under `str_id` (an id only, never shown); true when the
// value changed this frame.
bool drag_field(const char* str_id, float& value, const DragFieldSpec& spec);

}  // namespace velmora::kit

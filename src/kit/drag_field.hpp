#pragma once
// A drag-value field whose shown text and typed text go through the
// caller's own conversions, not the toolkit's printf formats: a drag moves
// the value by `speed` per point the pointer moved since the press (points
// at the scale of the press, so a field that changes the interface scale
// does not feed back into its own drag), a double click or Ctrl+click lets
// the user type one. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::kit {

struct DragFieldSpec {
  float lo = 0.0f, hi = 1.0f;  // dragged and typed values are clamped to these
  float speed = 0.01f;         // value change per point dragged
  float width = 70.0f;
  std::function<std::string(double)> format;                     // the shown text
  std::function<std::optional<double>(std::string_view)> parse;  // typed text; none keeps the value
};

// Draws the field under `str_id` (an id only, never shown); true when the
// value changed this frame.
bool drag_field(const char* str_id, float& value, const DragFieldSpec& spec);

}  // namespace velmora::kit

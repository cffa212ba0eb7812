#pragma once
// Interaction results of widgets, and the memory that keeps them by id for
// one frame, so code can ask what a widget did last frame (a resize handle
// after the table was shown, a badge's hover before it is drawn).

#include <cstdint>
#include <unordered_map>

#include "kit/geometry.hpp"

namespace velmora::kit {

using WidgetId = std::uint32_t;  // an ImGuiID

enum class Sense : std::uint8_t { Hover = 0, Click = 1, Drag = 2, ClickAndDrag = 3 };
constexpr bool senses_click(Sense s) {
  return (static_cast<int>(s) & 1) != 0;
}
constexpr bool senses_drag(Sense s) {
  return (static_cast<int>(s) & 2) != 0;
}

struct Response {
  WidgetId id = 0;
  Rect rect;
  bool enabled = true;
  bool hovered = false;           // under the pointer, nothing above it, enabled
  bool contains_pointer = false;  // under the pointer even when disabled
  bool held = false;              // a button pressed on it is still down
  bool clicked = false;           // primary press and release on it (not a drag)
  bool secondary_clicked = false;
  bool middle_clicked = false;
  bool double_clicked = false;         // the press of a double click
  bool double_click_released = false;  // the release that completes it
  bool drag_started = false;
  bool dragged = false;
  bool drag_stopped = false;
  Vec2 drag_delta;  // pointer movement this frame while dragged, and in the frame it stops
  bool changed = false;

  Response& mark_changed() {
    changed = true;
    return *this;
  }
};

// Two frames of responses. Per-id tracking (drags, double clicks, presses of
// the other buttons) lives as long as the id keeps reporting.
class ResponseMemory {
 public:
  struct Track {
    bool dragging = false;
    bool double_pressed = false;
    int pressed_button = -1;  // secondary or middle press started on it
  };

  void begin_frame();
  void store(const Response& r);
  const Response* current(WidgetId id) const;
  const Response* previous(WidgetId id) const;
  Track& track(WidgetId id);

 private:
  std::unordered_map<WidgetId, Response> cur_, prev_;
  std::unordered_map<WidgetId, Track> tracks_, tracks_prev_;
};

}  // namespace velmora::kit

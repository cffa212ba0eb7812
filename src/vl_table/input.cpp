/*
 * Turns one frame of runner input into the values the scroll maths takes, and scans the frame's
 * button events for primary releases.
 */
#include "vl_table/input.hpp"

namespace vl_table {

namespace runner = velmora::runner;

ScrollInput scroll_input(const runner::FrameInput& in, bool over_table) {
  ScrollInput s;
  s.over_table = over_table;
  if (in.mods.shift) {
    // Subtracting sends the vertical wheel sideways: wheel (0, 3) gives wheel_x -3, and wheel_y
    // keeps its default.
    s.wheel_x = in.wheel.x - in.wheel.y;
  } else {
    s.wheel_x = in.wheel.x;
    s.wheel_y = in.wheel.y;
  }
  s.pointer_delta = in.pointer.delta;
  s.pointer_velocity = in.pointer.velocity;
  s.primary_down = in.pointer.down[0];
  s.alt = in.mods.alt;
  s.dt = in.rerun ? 0.0 : in.dt;
  return s;
}

namespace {

bool primary_release_with(const runner::FrameInput& in, int min_clicks) {
  for (const runner::PointerButtonEvent& e : in.pointer.buttons) {
    if (e.button == runner::PointerButton::Primary && !e.down && e.clicks >= min_clicks)
      return true;
  }
  return false;
}

}  // namespace

bool double_click_released(const runner::FrameInput& in) {
  return primary_release_with(in, 2);
}

bool primary_released(const runner::FrameInput& in) {
  // A minimum of 0 clicks also accepts the release that ends a double click.
  return primary_release_with(in, 0);
}

}  // namespace vl_table

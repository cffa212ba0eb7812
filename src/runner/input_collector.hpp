#pragma once
// Turns SDL input events into one FrameInput per frame and keeps the held
// state (keys, buttons, pointer) that ImGui is told. Main thread only.
//
// ImGui 1.86 samples key and button state once per frame, so a press and its
// release inside one frame would never be seen. A frame's batch therefore
// ends before any event that undoes a change made earlier in the same batch
// (the release of a key or button pressed in it, a press of one released in
// it); the rest waits for the next frame, which the loop runs at once. A
// modifier that goes down or up after a key press, typed text, a button or
// the wheel in the batch ends it too: the state ImGui and the frame are told
// is the one every event of the batch was made with (a Ctrl+1 whose Ctrl is
// let go in the same batch never types "1").

#include <array>
#include <bitset>
#include <deque>
#include <optional>

#include <SDL_events.h>

#include "runner/input.hpp"

namespace velmora::runner {

class InputCollector {
 public:
  static constexpr int kScancodes = 512;

  InputCollector() = default;
  InputCollector(const InputCollector&) = delete;
  InputCollector& operator=(const InputCollector&) = delete;
  ~InputCollector();

  // Queues `e` when it is input (keys, text, pointer, wheel, drops, focus and
  // enter/leave) and returns true; other events are left to the caller.
  // Takes ownership of a drop event's file name.
  bool push(const SDL_Event& e);
  bool has_pending() const { return !pending_.empty(); }

  // The next frame's input. `now` is in seconds (any monotonic origin);
  // `window_to_points` converts SDL window coordinates to points.
  FrameInput take_frame(double now, float window_to_points);

  // State after the last take_frame, as ImGui should see it.
  bool key_down_for_imgui(int scancode) const;
  bool button_down(int b) const { return b >= 0 && b < 3 && buttons_[static_cast<std::size_t>(b)]; }
  std::optional<Vec2> pointer_points() const { return pointer_points_; }
  Mods mods() const;
  Vec2 imgui_wheel() const { return imgui_wheel_; }  // notches, SDL directions, Ctrl+wheel excluded
  std::optional<bool> focus_event() const { return focus_event_; }

  // Hides a held key from ImGui until it is released.
  void suppress(int scancode);

 private:
  bool conflicts(const SDL_Event& e) const;
  void apply(const SDL_Event& e, FrameInput& out, float window_to_points);

  std::deque<SDL_Event> pending_;
  std::bitset<kScancodes> held_, suppressed_;
  std::array<bool, 3> buttons_{};
  std::optional<Vec2> mouse_window_;
  std::optional<Vec2> pointer_points_;
  Vec2 imgui_wheel_;
  std::optional<bool> focus_event_;
  VelocityEstimator velocity_;

  // Per batch.
  std::bitset<kScancodes> pressed_in_batch_, released_in_batch_;
  std::array<bool, 3> button_pressed_in_batch_{}, button_released_in_batch_{};
  bool anything_pressed_in_batch_ = false;
  bool modifier_read_in_batch_ = false;  // an event the modifiers act on was taken
};

}  // namespace velmora::runner

#pragma once
// This frame's input as the application sees it. Built by the runner from
// SDL events before the frame; handlers read it and may consume key presses,
// which hides them from ImGui widgets for the rest of the frame (and keeps the
// key hidden until it is released). Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "style/geometry.hpp"

namespace velmora::runner {

using ui::Vec2;

// A logical key: an SDL keycode (SDLK_*), which follows the keyboard layout.
using Key = std::int32_t;

struct Mods {
  bool ctrl = false, shift = false, alt = false, super = false;
  friend bool operator==(const Mods&, const Mods&) = default;
};

struct KeyEvent {
  Key key = 0;
  int scancode = 0;  // the physical key; ImGui 1.86 indexes KeysDown by it
  Mods mods;
  bool repeat = false;
  bool consumed = false;
  std::string text;  // what this press typed (empty for shortcuts and non-printing keys)
};

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle };

struct PointerButtonEvent {
  PointerButton button = PointerButton::Primary;
  bool down = false;
  Vec2 pos;        // points
  int clicks = 1;  // 2 for the press of a double click (SDL's count)
};

struct PointerInput {
  std::optional<Vec2> pos;         // points; none while outside the window
  std::optional<Vec2> window_pos;  // the same in SDL window units, unscaled
  Vec2 delta;                      // since the previous frame
  Vec2 velocity;                   // points per second over the last ~100 ms
  std::array<bool, 3> down{};
  std::vector<PointerButtonEvent> buttons;  // this frame's presses and releases, in order
};

// Points scrolled per wheel notch, and the zoom factor per Ctrl+wheel notch.
inline constexpr float kPointsPerWheelNotch = 50.0f;
inline constexpr float kZoomPerWheelNotch = 1.1f;

class FrameInput {
 public:
  std::span<const KeyEvent> keys() const { return keys_; }

  // Consumes the first unconsumed press (including repeats) of `key` with
  // exactly the modifiers `with`; returns whether there was one.
  bool consume_key(Key key, Mods with);
  void consume(std::size_t index);

  // Text typed this frame, in order, without the text of consumed presses.
  std::string text() const;

  // Wheel in points, SDL's directions: +y scrolls towards the top, +x to the
  // right. Ctrl+wheel goes to `zoom_factor` instead and scrolls nothing.
  Vec2 wheel;
  float zoom_factor = 1.0f;
  // Ctrl+C, Ctrl+Insert or the Copy key, and no text field was active.
  bool copy_requested = false;
  std::vector<std::string> dropped_files;  // in drop order
  PointerInput pointer;
  double dt = 0.0;     // seconds since the previous frame, at most 0.1 (for animations)
  Mods mods;           // modifiers held at the frame's start
  bool rerun = false;  // a rerun pass after a discard: no events at all

  // Builder side (the runner and tests).
  void add_key(KeyEvent e);
  void add_text(std::string text);  // joins the last press when it has no text yet
  void set_consume_hook(std::function<void(const KeyEvent&)> hook) { hook_ = std::move(hook); }
  // Whether a copy key was pressed; the runner turns it into copy_requested
  // once it knows if a text field is active.
  bool copy_key_pressed() const;
  // Empties every event for a rerun pass; held state (pointer position and
  // buttons, modifiers) stays.
  void strip_events();

 private:
  struct TextPiece {
    std::string text;
    int key = -1;  // index into keys_, or -1 for text without a press (IME commit)
  };
  std::vector<KeyEvent> keys_;
  std::vector<TextPiece> text_;
  bool last_event_was_press_ = false;
  std::function<void(const KeyEvent&)> hook_;
};

// Copy request rule: the copy shortcut, but never while a text field owns the
// keyboard (the field copies its own selection).
bool copy_request(const FrameInput& in, bool text_field_active);

// Pointer velocity from timed position samples over a short window.
class VelocityEstimator {
 public:
  static constexpr double kWindowSeconds = 0.1;
  void add(double t, Vec2 pos);
  void clear() { n_ = 0; }
  Vec2 velocity(double now) const;

 private:
  struct Sample {
    double t;
    Vec2 pos;
  };
  static constexpr std::size_t kCap = 16;
  std::array<Sample, kCap> samples_{};
  std::size_t head_ = 0, n_ = 0;
};

}  // namespace velmora::runner

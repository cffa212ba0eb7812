#pragma once
// This frame's key presses as the shortcut handler reads them: logical keys
// (they follow the keyboard layout) with the modifiers held. The window layer
// builds one KeyPress per press of the runner's input, repeats included, in
// the same order, and afterwards hides from the widgets every press marked
// consumed. Main thread.
//
// Mapping the window layer applies: letters, digits, '=', '+', '-', '/', '?'
// and Space by their keycode; the keypad's plus, minus and equals as Plus,
// Minus and Equals; Return and the keypad's Enter as Enter. Every other key
// is Other and matches no shortcut.

#include <cstdint>
#include <vector>

namespace velmora::app {

enum class Key : std::uint8_t {
  Other,
  A,
  C,  // names the copy shortcut in the shortcut table; copying runs from the copy request
  D,
  F,
  G,
  J,
  O,
  Q,
  W,
  Digit0,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  Equals,
  Plus,
  Minus,
  Slash,
  Question,
  Space,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Enter,
  Escape,
};

// 0..9 to Digit0..Digit9.
constexpr Key digit_key(int d) {
  return static_cast<Key>(static_cast<int>(Key::Digit0) + d);
}

// `cmd` is the main shortcut modifier. On Linux that is Ctrl, so a held Ctrl
// sets both flags (linux_mods); Super is not a shortcut modifier here.
struct KeyMods {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool cmd = false;
  bool operator==(const KeyMods&) const = default;
};

constexpr KeyMods linux_mods(bool ctrl, bool shift, bool alt) {
  return KeyMods{ctrl, shift, alt, ctrl};
}

struct KeyPress {
  Key key = Key::Other;
  KeyMods mods;
  bool consumed = false;  // taken by a shortcut; later rows and the widgets never see it
  bool operator==(const KeyPress&) const = default;
};

// Everything of the frame's input the handler reads besides the presses.
struct KeyFrame {
  std::vector<KeyPress> presses;
  // The zoom gesture of this frame (Ctrl with the wheel); 1 when none.
  float zoom_factor = 1.0f;
  // The copy shortcut (Ctrl+C, Ctrl+Insert, the Copy key) was pressed.
  bool copy_requested = false;
  // Some text field owns the keyboard this frame; it copies its own text.
  bool text_field_active = false;
  // The toolkit shows a popup or context menu.
  bool popup_open = false;
};

// A row of a shortcut table: the key and the modifiers it lists.
struct Chord {
  Key key = Key::Other;
  bool ctrl = false;
  bool cmd = false;
  bool shift = false;
  bool alt = false;
};

// A listed Alt or Shift must be held, an unlisted one may be; a row listing
// neither Ctrl nor Cmd needs both released; a listed Ctrl or Cmd must be held.
constexpr bool chord_matches(const Chord& c, const KeyPress& p) {
  if (p.key != c.key) return false;
  const KeyMods& m = p.mods;
  if (c.alt && !m.alt) return false;
  if (c.shift && !m.shift) return false;
  if (!c.ctrl && !c.cmd && (m.ctrl || m.cmd)) return false;
  if (c.cmd && !m.cmd) return false;
  if (c.ctrl && !m.ctrl) return false;
  return true;
}

// Marks every unconsumed press matching `c` consumed; whether there was one.
inline bool take_chord(KeyFrame& frame, const Chord& c) {
  bool any = false;
  for (KeyPress& p : frame.presses) {
    if (p.consumed || !chord_matches(c, p)) continue;
    p.consumed = true;
    any = true;
  }
  return any;
}

}  // namespace velmora::app

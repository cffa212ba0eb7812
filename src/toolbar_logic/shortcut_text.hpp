#pragma once
// Keyboard shortcuts as display text, the way menus, hover texts and the
// shortcut window write them, and the hover templates that embed them.
// Pure; any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::ui {

// "command" is the platform's command modifier (Ctrl on Linux, Cmd on
// macOS); ctrl is the Control key itself.
struct KeyModifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  bool command = false;
  bool any() const { return alt || ctrl || shift || mac_cmd || command; }
  bool operator==(const KeyModifiers&) const = default;
};

inline constexpr KeyModifiers kNoMods{};
inline constexpr KeyModifiers kCommand{false, false, false, false, true};
inline constexpr KeyModifiers kCtrl{false, true, false, false, false};
inline constexpr KeyModifiers kShift{false, false, true, false, false};
inline constexpr KeyModifiers kAlt{true, false, false, false, false};

// The keys the program names. Letters are contiguous from A.
enum class Key : std::uint8_t {
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Enter,
  Escape,
  Space,
  Tab,
  Backspace,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  ArrowUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  Equals,
  Minus,
  Plus,
};

// How modifiers are written: names joined with "+" (Linux, Windows),
// macOS symbols joined with nothing, or macOS names joined with "+" (when
// the font lacks the symbols).
enum class ShortcutStyle : std::uint8_t { Names, MacSymbols, MacNames };

// The naming style of this build's platform.
ShortcutStyle platform_shortcut_style(bool font_has_mac_symbols);

// "Escape", "PageDown", "Equals", "A" ... The symbol style uses "=", "−"
// (U+2212) and the arrow triangles where a key has one.
std::string_view key_name(Key key, ShortcutStyle style);

// Names style: "Ctrl" (ctrl or command), "Alt", "Shift" joined with "+".
// MacSymbols: ⌃ ⇧ ⌥ ⌘ joined with nothing. MacNames: Ctrl, Shift, Option,
// Cmd joined with "+".
std::string modifier_text(KeyModifiers mods, ShortcutStyle style);

// The joiner between the modifier text and the key: "+" for names, "" for symbols.
std::string_view shortcut_joiner(ShortcutStyle style);

// "Ctrl+F", "Shift+Enter", "Escape", "⌘A".
std::string format_shortcut(KeyModifiers mods, Key key, ShortcutStyle style);

// "{label}  ({shortcut})", two spaces before the parenthesis.
std::string hover_with_shortcut(std::string_view label, std::string_view shortcut);

// "Close  ({})" with the Escape key's name.
std::string close_hover_text(ShortcutStyle style);

}  // namespace velmora::ui

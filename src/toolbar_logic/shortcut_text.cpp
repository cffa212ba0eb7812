/*
 * Builds the display text of a shortcut from its modifiers and its key. format_shortcut puts
 * modifier_text, shortcut_joiner and key_name together, and one ShortcutStyle has to be passed
 * through all three so that symbols and names don't mix. The functions keep no state; key names
 * are views of string literals, so they stay valid for the whole run.
 */
#include "toolbar_logic/shortcut_text.hpp"

#include <array>

#include <fmt/format.h>

namespace velmora::ui {
namespace {

// Indexed by the numeric value of Key, so the letters must stay the first 26 enumerators, in this
// order.
constexpr std::array<std::string_view, 26> kLetters{"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                                    "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                                    "S", "T", "U", "V", "W", "X", "Y", "Z"};

std::string join(std::initializer_list<std::pair<bool, std::string_view>> parts,
                 std::string_view sep) {
  std::string out;
  for (const auto& [on, text] : parts) {
    if (!on) continue;
    // The separator is added only once there is text before it, so parts that are off leave no
    // stray "+".
    if (!out.empty()) out += sep;
    out += text;
  }
  return out;
}

}  // namespace

ShortcutStyle platform_shortcut_style(bool font_has_mac_symbols) {
#if defined(__APPLE__)
  // The font matters only on Apple platforms, where missing symbols fall back to the names.
  return font_has_mac_symbols ? ShortcutStyle::MacSymbols : ShortcutStyle::MacNames;
#else
  (void)font_has_mac_symbols;
  return ShortcutStyle::Names;
#endif
}

std::string_view key_name(Key key, ShortcutStyle style) {
  const auto k = static_cast<std::size_t>(key);
  // Letters read the same in every style and are answered from the table; the switch handles the
  // other keys.
  if (k < kLetters.size()) return kLetters[k];
  const bool symbols = style == ShortcutStyle::MacSymbols;
  switch (key) {
    case Key::Enter:
      return "Enter";
    case Key::Escape:
      return "Escape";
    case Key::Space:
      return "Space";
    case Key::Tab:
      return "Tab";
    case Key::Backspace:
      return "Backspace";
    case Key::Delete:
      return "Delete";
    case Key::Home:
      return "Home";
    case Key::End:
      return "End";
    case Key::PageUp:
      return "PageUp";
    case Key::PageDown:
      return "PageDown";
    case Key::ArrowUp:
      return symbols ? "\u23F6" : "ArrowUp";
    case Key::ArrowDown:
      return symbols ? "\u23F7" : "ArrowDown";
    case Key::ArrowLeft:
      return symbols ? "\u23F4" : "ArrowLeft";
    case Key::ArrowRight:
      return symbols ? "\u23F5" : "ArrowRight";
    case Key::Equals:
      return symbols ? "=" : "Equals";
    case Key::Minus:
      return symbols ? "\u2212" : "Minus";
    case Key::Plus:
      return "Plus";
    default:
      // A value outside the named keys gives empty text, not an error.
      return "";
  }
}

std::string modifier_text(KeyModifiers m, ShortcutStyle style) {
  // Either flag gives a single Cmd entry in the two Mac styles, also when both are set.
  const bool cmd = m.mac_cmd || m.command;
  switch (style) {
    case ShortcutStyle::Names:
      // Control and command share one "Ctrl" here, so setting both doesn't print it twice. mac_cmd
      // has no text in this style.
      return join({{m.ctrl || m.command, "Ctrl"}, {m.alt, "Alt"}, {m.shift, "Shift"}}, "+");
    case ShortcutStyle::MacSymbols:
      // The order differs from the Names style: Shift comes before Alt/Option, and the command key
      // is last.
      return join({{m.ctrl, "\u2303"}, {m.shift, "\u21E7"}, {m.alt, "\u2325"}, {cmd, "\u2318"}},
                  "");
    case ShortcutStyle::MacNames:
      return join({{m.ctrl, "Ctrl"}, {m.shift, "Shift"}, {m.alt, "Option"}, {cmd, "Cmd"}}, "+");
  }
  return {};
}

std::string_view shortcut_joiner(ShortcutStyle style) {
  return style == ShortcutStyle::MacSymbols ? "" : "+";
}

std::string format_shortcut(KeyModifiers mods, Key key, ShortcutStyle style) {
  std::string out = modifier_text(mods, style);
  // Without modifiers no joiner is written: Escape alone gives "Escape", not "+Escape".
  if (!out.empty()) out += shortcut_joiner(style);
  out += key_name(key, style);
  return out;
}

std::string hover_with_shortcut(std::string_view label, std::string_view shortcut) {
  return fmt::format("{}  ({})", label, shortcut);
}

std::string close_hover_text(ShortcutStyle style) {
  return hover_with_shortcut("Close", key_name(Key::Escape, style));
}

}  // namespace velmora::ui

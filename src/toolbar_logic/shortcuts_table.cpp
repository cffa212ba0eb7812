#include "toolbar_logic/shortcuts_table.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace velmora::ui {
namespace {

constexpr KeyModifiers kShiftCommand{false, false, true, false, true};

ShortcutRow text_row(std::string d, KeyModifiers m, std::string keys) {
  return ShortcutRow{std::move(d), m, true, Key::A, std::move(keys)};
}

ShortcutRow key_row(std::string d, KeyModifiers m, Key k) {
  return ShortcutRow{std::move(d), m, false, k, {}};
}

}  // namespace

ShortcutTable shortcut_help_sections() {
  ShortcutTable t;
  t.left.push_back(
      {"Navigation",
       {text_row("Move focus one cell", kNoMods, "arrow keys"),
        text_row("Extend the selection", kShift, "arrow keys"),
        text_row("First / last column of the row", kNoMods, "Home / End"),
        text_row("Extend to first / last column", kShift, "Home / End"),
        text_row("First / last cell of the table", kCommand, "Home / End"),
        text_row("Extend to first / last cell of the table", kShiftCommand, "Home / End"),
        text_row("One screen of rows up / down", kNoMods, "PageUp / PageDown"),
        text_row("Extend by one screen of rows", kShift, "PageUp / PageDown")}});
  t.left.push_back(
      {"Selection",
       {text_row("Translate the selection one cell", kCtrl, "arrow keys"),
        key_row("Select all", kCommand, Key::A), key_row("Clear selection", kCommand, Key::D),
        text_row("Select the whole column(s)", kCtrl, "Space"),
        text_row("Select the whole row(s)", kShift, "Space"),
        text_row("Collapse the selection, then clear it", kNoMods, "Escape")}});
  t.right.push_back({"Viewport",
                     {text_row("Pan the viewport one cell", kAlt, "arrow keys"),
                      text_row("Pan one screen sideways", kAlt, "PageUp / PageDown"),
                      text_row("Jump to the 1st..10th visible column", kAlt, "1..9, 0")}});
  t.right.push_back(
      {"Tabs",
       {key_row("Open\u2026", kCommand, Key::O), key_row("Close tab", kCommand, Key::W),
        key_row("Next / previous tab", kCommand, Key::PageDown),
        text_row("Jump to the 1st..10th tab", kCommand, "1..9, 0")}});
  t.right.push_back({"Edit", {key_row("Copy", kCommand, Key::C)}});
  t.right.push_back(
      {"View",
       {key_row("Find\u2026", kCommand, Key::F), key_row("Go to row\u2026", kCommand, Key::G),
        key_row("Toggle theme", kCommand, Key::J),
        key_row("Zoom grid text in", kCommand, Key::Equals),
        key_row("Zoom grid text out", kCommand, Key::Minus)}});
  t.right.push_back({"Help", {text_row("Show this list", kNoMods, "?")}});
  return t;
}

std::string shortcut_key_cell(const ShortcutRow& row, ShortcutStyle style) {
  if (!row.free_text) return format_shortcut(row.mods, row.key, style);
  if (!row.mods.any()) return row.key_text;
  return fmt::format("{}+{}", modifier_text(row.mods, style), row.key_text);
}

WindowSize shortcuts_window_size(float screen_width, float screen_height) {
  return {std::min(860.0f, std::max(560.0f, 0.7f * screen_width)),
          std::max(0.85f * screen_height, 400.0f)};
}

}  // namespace velmora::ui

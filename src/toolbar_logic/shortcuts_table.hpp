#pragma once
// The fixed table of the keyboard shortcuts window and the text of its key
// cells, plus the window's size rule. Pure; built afresh when drawn.

#include <string>
#include <vector>

#include "toolbar_logic/shortcut_text.hpp"

namespace velmora::ui {

struct ShortcutRow {
  std::string description;
  KeyModifiers mods;
  // A key constant (named by the shortcut formatter), or free key text
  // naming one or several keys ("Home / End").
  bool free_text = false;
  Key key = Key::A;
  std::string key_text;
};

struct ShortcutSection {
  std::string title;
  std::vector<ShortcutRow> rows;
};

struct ShortcutTable {
  std::vector<ShortcutSection> left;   // Navigation, Selection
  std::vector<ShortcutSection> right;  // Viewport, Tabs, Edit, View, Help
};

ShortcutTable shortcut_help_sections();

// Free text: alone without modifiers, else "{mods}+{text}". A key constant:
// the shortcut formatter's text.
std::string shortcut_key_cell(const ShortcutRow& row, ShortcutStyle style);

struct WindowSize {
  float width = 0.0f;
  float max_height = 0.0f;
};
// min(860, max(560, 0.7 W)) wide, at most max(0.85 H, 400) high.
WindowSize shortcuts_window_size(float screen_width, float screen_height);

}  // namespace velmora::ui

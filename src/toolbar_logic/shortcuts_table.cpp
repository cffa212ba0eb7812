/*
 * Computes the size limits of the shortcuts window and splits a column's width between description
 * and key by clamping.
 */
#include "toolbar_logic/shortcuts_table.hpp"

#include <algorithm>

namespace velmora::ui {

WindowSize shortcuts_window_size(float screen_width, float screen_height) {
  return {std::min(860.0f, std::max(560.0f, 0.7f * screen_width)),
          std::max(0.85f * screen_height, 400.0f)};
}

ShortcutCellWidths shortcut_cell_widths(float widest_description, float widest_key, float spacing,
                                        float column_width) {
  constexpr float kMinCell = 150.0f;
  ShortcutCellWidths w;
  // Column 400, key 100, gap 10, description 350: min(350, max(150, 290)) = 290, which leaves the
  // key exactly 100.
  w.description = std::min(std::max(kMinCell, widest_description),
                           std::max(kMinCell, column_width - widest_key - spacing));
  w.key = std::max(column_width - w.description - spacing, 1.0f);
  return w;
}

}  // namespace velmora::ui

#pragma once
// The keyboard shortcuts window's size rule. Its rows come from the shell's
// shortcut table (app_model/shortcut_table.hpp), the one the keys run from.
// Pure.

namespace velmora::ui {

struct WindowSize {
  float width = 0.0f;
  float max_height = 0.0f;
};
// min(860, max(560, 0.7 W)) wide, at most max(0.85 H, 400) high.
WindowSize shortcuts_window_size(float screen_width, float screen_height);

// A section grid's two cells in a column `column_width` wide, the item gap
// `spacing` between them: the description as wide as its widest text, at
// least 150, short of what the key column's widest cell needs; the key cell
// takes the rest. Together they never pass the column's edge: where the
// column is too narrow, the texts wrap inside their cells.
struct ShortcutCellWidths {
  float description = 0.0f;
  float key = 0.0f;
};
ShortcutCellWidths shortcut_cell_widths(float widest_description, float widest_key, float spacing,
                                        float column_width);

}  // namespace velmora::ui

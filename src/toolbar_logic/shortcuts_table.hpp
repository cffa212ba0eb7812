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

}  // namespace velmora::ui

#include "toolbar_logic/shortcuts_table.hpp"

#include <algorithm>

namespace velmora::ui {

WindowSize shortcuts_window_size(float screen_width, float screen_height) {
  return {std::min(860.0f, std::max(560.0f, 0.7f * screen_width)),
          std::max(0.85f * screen_height, 400.0f)};
}

}  // namespace velmora::ui

#pragma once
// Everything the first frame draws text and icons with beyond the kit's own
// text styles, in one table: the bands' fixed sizes, the grid's sizes at the
// table-text scale, and the toolbar's icons. Baked with the first atlas, since
// a size or icon first met while drawing costs a whole rebuild of the atlas
// before the next frame. A test draws the program's frames with exactly this
// list and fails on any rebuild they ask for.

#include "kit/font_set.hpp"

namespace velmora::app::window {

void require_first_frame_fonts(kit::FontSet& fonts, float cell_font_scale);

}  // namespace velmora::app::window

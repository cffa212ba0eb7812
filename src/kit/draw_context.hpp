#pragma once
// What every drawing routine of the grid and the panels receives: the kit,
// this frame's runner handle, the palette, a measurer over the kit's fonts and
// the frame's time. Built once per frame by the window layer; main thread only.

#include "core/clock.hpp"
#include "kit/kit.hpp"
#include "style/measurer.hpp"
#include "style/style.hpp"

namespace velmora::runner {
class Frame;
}

namespace velmora::kit {

// Text widths from the kit's baked fonts, for the window-free layout logic.
ui::Measurer make_measurer(Kit& kit);

struct DrawContext {
  Kit& kit;
  runner::Frame& frame;
  const ui::Palette& palette;
  ui::Measurer measure;
  Instant now;
};

}  // namespace velmora::kit

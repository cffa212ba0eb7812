#pragma once
// A region: a rectangle of the current window that widgets lay out in, with
// its own id scope, available width limited to the rectangle, and optional
// clipping, disabled state or invisibility (a sizing pass: widgets are laid
// out and measured but neither drawn nor interactive). end_region reports the
// size the content used. Regions nest; main thread only.

#include "kit/kit.hpp"

namespace velmora::kit {

struct RegionOptions {
  bool clip = true;
  bool disabled = false;
  bool invisible = false;
};

void begin_region(Kit& kit, WidgetId id, const Rect& rect, const RegionOptions& options = {});
// The size the content took (may exceed the rectangle).
Vec2 end_region(Kit& kit);

}  // namespace velmora::kit

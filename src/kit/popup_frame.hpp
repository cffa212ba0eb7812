#pragma once
// The frame of anchored popups and drop-down panels: the style's window fill
// and stroke, corner radius 7, inner margin 5 and a drop shadow offset
// (0, 10), blur 30, spread 0 in the style's popup shadow colour. ImGui 1.86
// draws no shadow, so the area paints its own frame, shadow first.
// Main thread only.

#include "kit/layers.hpp"
#include "style/style.hpp"

struct ImDrawList;

namespace velmora::kit {

class Kit;

struct PopupFrame {
  ui::Rgba fill;
  ui::Stroke stroke;
  float radius = 7.0f;
  float margin = 5.0f;
  ui::Shadow shadow;
};
PopupFrame popup_frame(const Kit& kit);

// A soft shadow of `rect` (corner `radius`): translucent rounded rectangles
// from blur / 2 inside the shadow's edge to blur / 2 outside it, moved by the
// offset and grown by the spread. Drawn wherever the list's clip allows.
void paint_shadow(ImDrawList* dl, const Rect& rect, float radius, const ui::Shadow& shadow);

// An area (see begin_area) in the popup frame, its content `content_width`
// wide; end it with end_popup_area, which returns its rectangle.
void begin_popup_area(Kit& kit, WidgetId id, const AreaOptions& options, float content_width);
Rect end_popup_area(Kit& kit);

}  // namespace velmora::kit

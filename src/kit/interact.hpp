#pragma once
// Interaction areas on top of ImGui's item machinery: an id and a rectangle
// in, a Response out (and stored in the kit's memory for the next frame).
// Must run inside an ImGui window; main thread only.

#include "kit/kit.hpp"

namespace velmora::kit {

// Senses `rect` under `id` without moving the layout cursor. A disabled area
// never reacts, though `contains_pointer` still tells whether it is under the
// pointer (for tooltips on disabled widgets).
Response interact(Kit& kit, WidgetId id, const Rect& rect, Sense sense, bool enabled = true);

// Takes `size` at the layout cursor (like any ImGui item) and senses it.
// `id` 0 takes an auto id.
Response allocate(Kit& kit, Vec2 size, Sense sense, WidgetId id = 0, bool enabled = true);

// Registers a hover-only area: its rectangle, clipped to the current clip
// rectangle, is stored under `id` with whether it is hovered, so other code
// can ask next frame. Returns the stored response.
Response register_hover_area(Kit& kit, WidgetId id, const Rect& rect);

// The rectangle still available in the current window from the cursor.
Rect available_rect();
Rect current_clip_rect();

// The pointing-hand cursor for this frame.
void set_pointing_hand_cursor();

}  // namespace velmora::kit

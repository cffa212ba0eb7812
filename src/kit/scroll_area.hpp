#pragma once
// A vertical scroll area with a floating scroll bar: a thin handle drawn over
// the right edge of the content, which keeps the area's full width (no solid
// gutter). It widens while the pointer is over it; dragging it, or pressing
// the track beside it, scrolls. The wheel scrolls the area as usual.
// Main thread only, inside a toolkit window; areas may nest.

#include <cstdint>

#include "kit/geometry.hpp"

namespace velmora::kit {

class Kit;

enum class ScrollBarShown : std::uint8_t {
  WhenNeeded,  // while the content is taller than the area
  Always,
  Never,
};

// The strip at the area's right edge that belongs to the bar while it is
// shown, the handle's width at rest and while hovered or dragged, and the
// handle's smallest length.
inline constexpr float kScrollBarStrip = 8.0f;
inline constexpr float kScrollHandleRest = 3.0f;
inline constexpr float kScrollHandleActive = 6.0f;
inline constexpr float kScrollHandleMinLength = 12.0f;

// `size` as for a child region (a zero component fills what is available).
// Always pair with end_scroll_area, whatever this returns.
bool begin_scroll_area(Kit& kit, const char* str_id, Vec2 size, ScrollBarShown shown);
// Paints the bar over the content; returns the area's visible rectangle.
Rect end_scroll_area(Kit& kit);

// Where the handle lies along a track: its start (from the track's top)
// and length, for a viewport `visible` tall over content `visible + max`
// scrolled by `scroll`. Pure.
struct ScrollHandle {
  float start = 0;
  float length = 0;
};
ScrollHandle scroll_handle(float track, float visible, float scroll, float max);
// The scroll that puts the handle's start at `start` (clamped to the track).
float scroll_for_handle(float start, float track, float length, float max);

}  // namespace velmora::kit

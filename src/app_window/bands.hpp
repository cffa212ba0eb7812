#pragma once
// The window's bands, top to bottom: top bar 28, toolbar 46 and tab strip 34
// points at the top; status bar 30 at the bottom with, above it while shown,
// the 30-point rules and search bar; the central area takes the rest. Each
// band is a fixed, borderless toolkit window over its rectangle. Main thread.

#include <optional>
#include <string_view>

#include "kit/geometry.hpp"
#include "style/color.hpp"

namespace velmora::app::window {

inline constexpr float kTopBarHeight = 28.0f;
inline constexpr float kToolbarHeight = 46.0f;
inline constexpr float kTabStripBandHeight = 34.0f;
inline constexpr float kStatusBarHeight = 30.0f;
inline constexpr float kRulesBarHeight = 30.0f;

struct BandLayout {
  kit::Rect top_bar, toolbar, tab_strip, status_bar;
  std::optional<kit::Rect> rules_bar;
  kit::Rect central;
};

// Never a negative height: in a window too small for every band the lower
// bands keep their place and the central area becomes empty.
BandLayout layout_bands(kit::Vec2 screen, bool rules_bar_shown);

struct Margins {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// Begins the band window `id` over `rect` with a flat fill and no stroke or
// rounding; its content is laid out inside the margins. Always end_band.
void begin_band(std::string_view id, const kit::Rect& rect, ui::Rgba fill, Margins margins = {});
void end_band();

}  // namespace velmora::app::window

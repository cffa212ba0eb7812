#pragma once
// Hover tooltips with a delay: a widget's tooltip shows once the pointer has
// rested on it for the style's delay, or at once when another tooltip was on
// screen within the grace time. While waiting, the kit asks for a frame at
// the moment the delay ends, so an idle event loop still shows it.

#include <functional>
#include <optional>
#include <string_view>

#include "kit/interact.hpp"

namespace velmora::kit {

// A custom tooltip frame (fill and outline), as the grid's cells use.
struct TooltipFrame {
  ui::Rgba fill;
  ui::Stroke outline;
};

// Decides whether a tooltip for `r` shows this frame (hovered, or under the
// pointer while disabled). When true, draw the content and call end_tooltip.
bool begin_tooltip(Kit& kit, const Response& r, const std::optional<TooltipFrame>& frame = {});
void end_tooltip(Kit& kit);

// A wrapped text tooltip (at most 360 points wide).
void show_tooltip_text(Kit& kit, const Response& r, std::string_view text);

}  // namespace velmora::kit

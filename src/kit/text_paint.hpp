#pragma once
// Drawing laid-out text through an ImDrawList, and text labels as items.
// Glyph origins are snapped to the pixel grid so text baked at the pixel
// size stays crisp. Main thread only.

#include <optional>
#include <string_view>

#include "kit/interact.hpp"
#include "kit/kit.hpp"

struct ImDrawList;

namespace velmora::kit {

struct PaintOptions {
  float opacity = 1.0f;           // multiplies every colour (disabled looks)
  std::optional<ui::Rgba> color;  // replaces every section's text colour
};

// Draws backgrounds, then glyphs, with the galley's top-left at `pos`.
void paint_galley(Kit& kit, ImDrawList* draw_list, Vec2 pos, const Galley& galley,
                  const PaintOptions& options = {});

// A galley as an item at the layout cursor.
Response label(Kit& kit, const Galley& galley, Sense sense = Sense::Hover, WidgetId id = 0,
               const PaintOptions& options = {});
// A text in one format, wrapped at `wrap_width`.
Response text_label(Kit& kit, std::string_view text, const TextFormat& format,
                    float wrap_width = kUnbounded);
// A text in the body style and text colour, wrapped at the available width.
Response wrapped_label(Kit& kit, std::string_view text);

}  // namespace velmora::kit

#pragma once
// Text and shape helpers of the shell's bands, over the kit's text layout.
// Main thread, inside a toolkit window.

#include <memory>
#include <string_view>

#include "kit/geometry.hpp"
#include "kit/kit.hpp"
#include "kit/text_layout.hpp"

struct ImDrawList;

namespace velmora::app::window {

// One row of text in one family, size and colour.
std::shared_ptr<const kit::Galley> text_galley(kit::Kit& kit, std::string_view text,
                                               kit::Family family, float size, ui::Rgba color);

// Paints `galley` with its left edge at x, vertically centred on cy.
void paint_centered_y(kit::Kit& kit, ImDrawList* dl, const kit::Galley& galley, float x, float cy);
// Paints `galley` centred in `rect`.
void paint_centered(kit::Kit& kit, ImDrawList* dl, const kit::Galley& galley,
                    const kit::Rect& rect);

void fill_rect(ImDrawList* dl, const kit::Rect& rect, ui::Rgba color, float rounding = 0);
void line(ImDrawList* dl, kit::Vec2 a, kit::Vec2 b, ui::Rgba color, float width = 1.0f);

}  // namespace velmora::app::window

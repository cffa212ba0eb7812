#pragma once
// Small painting helpers the grid's painters share: fills and lines in
// palette colours, texts and icon glyphs placed by their centre or left edge,
// and the column drag grip. Main thread only.

#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "grid_model/header_cells.hpp"
#include "kit/kit.hpp"
#include "kit/text_layout.hpp"

namespace velmora::grid {

ImU32 im_color(ui::Rgba c);
ImRect im_rect(const Rect& b);
Rect box_of(const ImRect& r);

void fill_rect(ImDrawList* dl, const Rect& b, ui::Rgba c, float rounding = 0.0f);
void stroke_line(ImDrawList* dl, float x0, float y0, float x1, float y1, ui::Rgba c, float width);
// A column separator from y0 to y1, filled on its pixels at full colour (a
// 1-point AddLine would fall between two pixels at half intensity).
void fill_separator(ImDrawList* dl, const SeparatorSpan& span, float y0, float y1, ui::Rgba c);

// One row of text in one format; returns its width. `cy` is the vertical centre.
float paint_text_left(kit::Kit& kit, ImDrawList* dl, std::string_view text, kit::Family family,
                      float size, ui::Rgba color, float x, float cy);
void paint_text_centered(kit::Kit& kit, ImDrawList* dl, std::string_view text, kit::Family family,
                         float size, ui::Rgba color, float cx, float cy);
float text_width(kit::Kit& kit, std::string_view text, kit::Family family, float size);

// The UTF-8 text of one code point.
std::string utf8_of(char32_t c);

// The column drag grip centred on (cx, cy): colour 4 when hot, 6 otherwise.
void paint_drag_grip(kit::Kit& kit, ImDrawList* dl, bool hot, const ui::Palette& palette, float cx,
                     float cy, float size);

}  // namespace velmora::grid

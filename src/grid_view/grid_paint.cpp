/*
 * Turns the grid's own rectangles and palette colours into ImGui draw calls, and places one-row
 * texts by their measured size. Each text helper first lays its string out through the kit into a
 * galley, then offsets the galley from the given centre or edge, so measuring and painting share
 * one layout path. Nothing is kept between calls, and everything lands in the draw list the caller
 * passes, under the clip active there.
 */
#include "grid_view/grid_paint.hpp"

#include "kit/imgui_util.hpp"
#include "kit/text_paint.hpp"

namespace velmora::grid {

ImU32 im_color(ui::Rgba c) {
  return kit::to_im_color(c);
}

ImRect im_rect(const Rect& b) {
  return ImRect(ImVec2(b.min.x, b.min.y), ImVec2(b.max.x, b.max.y));
}

Rect box_of(const ImRect& r) {
  return {r.Min.x, r.Min.y, r.Max.x, r.Max.y};
}

void fill_rect(ImDrawList* dl, const Rect& b, ui::Rgba c, float rounding) {
  // An empty or inverted rectangle and a fully transparent colour add nothing to the draw list, so
  // callers may pass clipped boxes unchecked.
  if (!b.is_positive() || c.a == 0) return;
  dl->AddRectFilled(ImVec2(b.min.x, b.min.y), ImVec2(b.max.x, b.max.y), im_color(c), rounding);
}

void stroke_line(ImDrawList* dl, float x0, float y0, float x1, float y1, ui::Rgba c, float width) {
  dl->AddLine(ImVec2(x0, y0), ImVec2(x1, y1), im_color(c), width);
}

void fill_separator(ImDrawList* dl, const SeparatorSpan& span, float y0, float y1, ui::Rgba c) {
  fill_rect(dl, Rect{span.left, y0, span.right, y1}, c);
}

namespace {

std::shared_ptr<const kit::Galley> one_row(kit::Kit& kit, std::string_view text, kit::Family family,
                                           float size, ui::Rgba color) {
  kit::TextFormat f;
  f.family = family;
  f.size = size;
  f.color = color;
  return kit.layout(kit::LayoutJob::simple(text, f));
}

}  // namespace

float paint_text_left(kit::Kit& kit, ImDrawList* dl, std::string_view text, kit::Family family,
                      float size, ui::Rgba color, float x, float cy) {
  auto g = one_row(kit, text, family, size, color);
  kit::paint_galley(kit, dl, {x, cy - g->height * 0.5f}, *g);
  return g->width;
}

void paint_text_centered(kit::Kit& kit, ImDrawList* dl, std::string_view text, kit::Family family,
                         float size, ui::Rgba color, float cx, float cy) {
  auto g = one_row(kit, text, family, size, color);
  kit::paint_galley(kit, dl, {cx - g->width * 0.5f, cy - g->height * 0.5f}, *g);
}

float text_width(kit::Kit& kit, std::string_view text, kit::Family family, float size) {
  // Colour does not change the width, so opaque black merely completes the format.
  return one_row(kit, text, family, size, ui::Rgba{0, 0, 0, 255})->width;
}

// The branch picks the byte count from the size of the code point, and each trailing byte carries
// six bits: 0x2026 takes the third branch and gives E2 80 A6. The caller must pass a valid code
// point, as surrogates are not filtered out.
std::string utf8_of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

void paint_drag_grip(kit::Kit& kit, ImDrawList* dl, bool hot, const ui::Palette& palette, float cx,
                     float cy, float size) {
  paint_text_centered(kit, dl, utf8_of(kGlyphGrip), kit::Family::Lucide, size,
                      palette[hot ? ui::pal::kText : ui::pal::kQuietIcon], cx, cy);
}

}  // namespace velmora::grid

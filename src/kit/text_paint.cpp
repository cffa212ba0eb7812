/*
 * Draws a laid-out Galley into an ImGui draw list and offers it as label items. paint_galley works
 * row by row, first the section backgrounds and then one textured quad per glyph, and skips what
 * lies outside the clip rectangle. The label functions build on each other: wrapped_label picks a
 * width, text_label lays the text out, and label reserves the space before it paints.
 */
#include "kit/text_paint.hpp"

#include <cmath>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"
#include "kit/utf8.hpp"

namespace velmora::kit {

namespace {

// Rounds a position in points to a whole pixel: at 1.5 pixels per point, 10.2 is 15.3 pixels,
// which becomes 15, or 10 points.
float snap(float v, float ppp) {
  return std::round(v * ppp) / ppp;
}

// A row is as tall as its tallest section, so the offset is not negative: a line of 14 in a row of
// 20 moves by 0, 3 or 6.
float valign_offset(VAlign a, float row_h, float line_h) {
  switch (a) {
    case VAlign::Top:
      return 0;
    case VAlign::Center:
      return (row_h - line_h) * 0.5f;
    case VAlign::Bottom:
      return row_h - line_h;
  }
  return 0;
}

}  // namespace

void paint_galley(Kit& kit, ImDrawList* dl, Vec2 pos, const Galley& galley,
                  const PaintOptions& options) {
  FontSet& fonts = kit.fonts();
  float ppp = fonts.pixels_per_point();
  ImVec4 clip = dl->_CmdHeader.ClipRect;
  // One font lookup per section, not per glyph.
  std::vector<ImFont*> section_fonts;
  section_fonts.reserve(galley.formats.size());
  for (const TextFormat& f : galley.formats)
    section_fonts.push_back(fonts.font(f.family, f.size));
  auto colour = [&](ui::Rgba c) {
    if (options.opacity < 1.0f) c = ui::scaled(c, options.opacity);
    return to_im_color(c);
  };

  for (const GalleyRow& row : galley.rows) {
    float top = pos.y + row.y;
    if (top > clip.w || top + row.height < clip.y) continue;
    // Backgrounds: one rectangle per run of glyphs sharing a section.
    for (std::uint32_t i = row.glyph_begin; i < row.glyph_end;) {
      std::uint32_t s = galley.glyphs[i].section;
      std::uint32_t j = i;
      while (j < row.glyph_end && galley.glyphs[j].section == s)
        ++j;
      ui::Rgba bg = galley.formats[s].background;
      if (bg.a > 0) {
        const PlacedGlyph& last = galley.glyphs[j - 1];
        dl->AddRectFilled(ImVec2(pos.x + galley.glyphs[i].x, top),
                          ImVec2(pos.x + last.x + last.advance, top + row.height), colour(bg));
      }
      i = j;
    }
    for (std::uint32_t i = row.glyph_begin; i < row.glyph_end; ++i) {
      const PlacedGlyph& pg = galley.glyphs[i];
      if (pg.c == ' ') continue;
      const TextFormat& fmt = galley.formats[pg.section];
      ImFont* font = section_fonts[pg.section];
      if (!font || font->FontSize <= 0) continue;
      // Replaced before the cast to ImWchar, which could otherwise turn a high code point into
      // another character.
      char32_t c = pg.c > kMaxBakedCodepoint ? kReplacementChar : pg.c;
      const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(c));
      if (!g) {
        // A missing icon leaves a gap, while other families show the font's fallback glyph.
        if (fmt.family == Family::Lucide) continue;
        g = font->FallbackGlyph;
      }
      if (!g || !g->Visible) continue;
      // Glyph boxes are in the font's baked size: baked at 25 and shown at 12.5, they scale by
      // 0.5.
      float scale = fmt.size / font->FontSize;
      float x = snap(pos.x + pg.x, ppp);
      float y =
          snap(top + valign_offset(fmt.valign, row.height, galley.line_heights[pg.section]), ppp);
      float x0 = x + g->X0 * scale, x1 = x + g->X1 * scale;
      if (x1 < clip.x || x0 > clip.z) continue;
      ImU32 col = colour(options.color ? *options.color : fmt.color);
      // Reserves exactly what one PrimRectUV call writes, so it has to come after every skip
      // above.
      dl->PrimReserve(6, 4);
      dl->PrimRectUV(ImVec2(x0, y + g->Y0 * scale), ImVec2(x1, y + g->Y1 * scale),
                     ImVec2(g->U0, g->V0), ImVec2(g->U1, g->V1), col);
    }
  }
}

Response label(Kit& kit, const Galley& galley, Sense sense, WidgetId id,
               const PaintOptions& options) {
  Response r = allocate(kit, galley.size(), sense, id);
  // Asks about the item just allocated, so no other item may be submitted in between.
  if (ImGui::IsItemVisible()) {
    paint_galley(kit, ImGui::GetWindowDrawList(), r.rect.min, galley, options);
  }
  return r;
}

Response text_label(Kit& kit, std::string_view text, const TextFormat& format, float wrap_width) {
  auto galley = kit.layout(LayoutJob::simple(text, format, wrap_width));
  return label(kit, *galley);
}

Response wrapped_label(Kit& kit, std::string_view text) {
  // The remaining width can be zero or negative, hence the floor of 1 point.
  float w = ImGui::GetContentRegionAvail().x;
  return text_label(kit, text, kit.style().body(), w > 1 ? w : 1);
}

}  // namespace velmora::kit

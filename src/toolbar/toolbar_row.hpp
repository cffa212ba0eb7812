#pragma once
// What the format row and its panels share beyond the building blocks: the
// row's placement of items, the accent, warning and tint colours, widget
// ids from a fixed text and keys, the floating frame of the drop-down
// panels, and the panels' small labels. Main thread, inside a toolkit window.

#include <cstdint>
#include <string_view>

#include "kit/draw_context.hpp"
#include "kit/interact.hpp"
#include "kit/text_layout.hpp"

namespace velmora::ui {

inline constexpr float kToolbarMenuWidth = 200.0f;

// Puts each item of the toolbar row after the previous one, `gap` apart,
// centred vertically in `area`: call place() with the item's height before
// drawing it at the cursor, and advance() after.
class ToolbarRow {
 public:
  ToolbarRow(const Rect& area, float gap) : area_(area), x_(area.min.x), gap_(gap) {}
  void place(float height);
  // A rectangle of `size` at the next place, without an item.
  Rect reserve(kit::Vec2 size);
  void advance();
  void space(float width) { x_ += width; }
  float x() const { return x_; }
  const Rect& area() const { return area_; }

 private:
  Rect area_;
  float x_;
  float gap_;
  bool first_ = true;
};

// Palette colour 19 made legible against colour 2; colour 14 likewise.
Rgba toolbar_accent(const Palette& p);
Rgba toolbar_warning(const Palette& p);
// Palette colour 19 at alpha 41.
Rgba toolbar_tint(const Palette& p);

// A widget id from a fixed text and keys (tab id, column index).
kit::WidgetId toolbar_id(std::string_view name, std::uint64_t key = 0, std::uint64_t key2 = 0);

// An icon glyph alone, at `size` points (toolbar_glyph_job: at 15).
kit::LayoutJob sized_glyph_job(char32_t glyph, Rgba color, float size);
// The glyph centred in `rect`.
void paint_toolbar_glyph(kit::DrawContext& dc, const Rect& rect, char32_t glyph, float size,
                         Rgba color);
// Hover state of widget `id` in the previous frame.
bool hovered_last_frame(kit::Kit& kit, kit::WidgetId id);

// A floating drop-down panel at a fixed place: `pos` is its top-left, or its
// bottom-left when `upward`, in the popup frame (kit/popup_frame.hpp).
void begin_toolbar_panel(kit::DrawContext& dc, kit::WidgetId id, kit::Vec2 pos, bool upward,
                         float width);
// Ends it; returns its rectangle.
Rect end_toolbar_panel(kit::DrawContext& dc);
// Puts this frame's panels above everything drawn after them (the grid's
// paint layers raise themselves too); call once after the last band.
void raise_toolbar_panels();

// `text` in one format with `letter_spacing` extra points between
// characters (one section per character).
kit::LayoutJob spaced_text_job(std::string_view text, const kit::TextFormat& format,
                               float letter_spacing);
// `text` in (family, size, colour) at the layout cursor, with
// `letter_spacing` extra points between characters.
void toolbar_label(kit::DrawContext& dc, std::string_view text, float size, Rgba color,
                   kit::Family family = kit::Family::Proportional, float letter_spacing = 0.0f);
void toolbar_space(float height);

}  // namespace velmora::ui

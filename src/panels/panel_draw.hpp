#pragma once
// Drawing helpers shared by the rules, search and status panels: text and
// glyphs placed in rectangles, palette colours, widget ids from a fixed name
// and a key, click areas with hover texts, the small arrow button and the
// frame of anchored popups. Main thread only, inside an ImGui window.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/draw_context.hpp"
#include "kit/interact.hpp"
#include "kit/text_layout.hpp"

struct ImDrawList;

namespace velmora::ui {

using kit::Family;
using kit::Rect;
using kit::Response;
using kit::WidgetId;

// A widget id from a fixed name and a key (index, tab id), under the current id scope.
WidgetId panel_id(std::string_view name, std::uint64_t key = 0);
WidgetId panel_id(std::string_view name, std::uint64_t key, std::uint64_t key2);

// Palette colour `index` made legible against Palette colour 2.
Rgba legible_color(const Palette& p, std::size_t index);

// Width of `text` in (family, size), from the kit's fonts.
float text_width(kit::DrawContext& dc, std::string_view text, Family family, float size);

// Draws `text` on one line; `align_x` 0 left, 0.5 centre, 1 right within
// `rect`, always centred vertically. Returns the text's width.
float paint_text(kit::DrawContext& dc, ImDrawList* dl, const Rect& rect, std::string_view text,
                 Family family, float size, Rgba color, float align_x = 0.0f);
// One icon glyph centred in `rect`.
void paint_glyph(kit::DrawContext& dc, ImDrawList* dl, const Rect& rect, char32_t glyph, float size,
                 Rgba color);
void fill_rect(ImDrawList* dl, const Rect& rect, Rgba color, float radius);
void stroke_rect(ImDrawList* dl, const Rect& rect, Rgba color, float radius, float width = 1.0f);
void stroke_line(ImDrawList* dl, Vec2 a, Vec2 b, Rgba color, float width = 1.0f);

// The status bar's divider between items: a 1 × 13 space whose vertical
// line runs 6.5 above and below its centre, in Palette colour 6 at 55 %.
inline constexpr Vec2 kStatusSeparatorSize{1.0f, 13.0f};
void paint_status_separator(ImDrawList* dl, const Rect& space, const Palette& p);

// A click area with an optional hover text (shown after the style's delay).
Response click_area(kit::DrawContext& dc, WidgetId id, const Rect& rect,
                    std::string_view hover = {}, bool enabled = true,
                    kit::Sense sense = kit::Sense::Click);

// The small arrow button of the rules bar and the aggregate slots: the glyph
// at 11 pt centred in `rect`, dimmed to 35 % and inert when disabled.
Response agg_group_chevron(kit::DrawContext& dc, std::string_view name, const Rect& rect,
                           char32_t glyph, Rgba color, bool enabled);

// Begins an anchored popup window at a fixed place: `pos` is its top-left,
// or its bottom-left when `upwards`. Content is `width` wide. Call
// end_anchored_popup after the content; it returns the popup's rectangle.
void begin_anchored_popup(kit::DrawContext& dc, WidgetId id, Vec2 pos, bool upwards, float width);
Rect end_anchored_popup(kit::DrawContext& dc);

// This frame's input: a primary press at a point outside both rectangles, or
// Escape pressed. The closing rule of anchored popups.
bool popup_dismissed(const Rect& popup, const Rect& anchor);

// A single-line text field bound to `text` at `rect.min`, `width` wide, with
// inner margins 6 and 5 and a hint. Escape never reverts what was typed.
struct TextFieldResult {
  bool changed = false;
  bool has_focus = false;
  bool lost_focus = false;
  bool enter = false;  // lost the focus with an Enter press this frame
};
TextFieldResult text_field(kit::DrawContext& dc, WidgetId id, Vec2 pos, float width,
                           std::string& text, std::string_view hint, bool focus_request,
                           bool enabled = true);
// Puts the stored cursor of field `id` after the text's last byte.
void text_edit_cursor_to_end(WidgetId id, const std::string& text);
// Height of text_field (the style's interaction height).
float text_field_height(kit::DrawContext& dc);

}  // namespace velmora::ui

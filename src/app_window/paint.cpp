/*
 * Draws text, boxes and lines through Dear ImGui. Text takes two steps: text_galley lays it out
 * and the paint functions place the result, so a caller can read the measured width before
 * choosing a position.
 */
#include "app_window/paint.hpp"

#include <imgui.h>

#include "kit/imgui_util.hpp"
#include "kit/text_paint.hpp"

namespace velmora::app::window {

std::shared_ptr<const kit::Galley> text_galley(kit::Kit& kit, std::string_view text,
                                               kit::Family family, float size, ui::Rgba color) {
  kit::TextFormat f;
  f.family = family;
  f.size = size;
  f.color = color;
  return kit.layout(kit::LayoutJob::simple(text, f));
}

void paint_centered_y(kit::Kit& kit, ImDrawList* dl, const kit::Galley& galley, float x, float cy) {
  // The galley is placed by its top-left corner, so half its height comes off: one 14 high,
  // centred on 20, starts at 13.
  kit::paint_galley(kit, dl, {x, cy - galley.height * 0.5f}, galley);
}

void paint_centered(kit::Kit& kit, ImDrawList* dl, const kit::Galley& galley,
                    const kit::Rect& rect) {
  const kit::Vec2 c = rect.center();
  kit::paint_galley(kit, dl, {c.x - galley.width * 0.5f, c.y - galley.height * 0.5f}, galley);
}

void fill_rect(ImDrawList* dl, const kit::Rect& rect, ui::Rgba color, float rounding) {
  dl->AddRectFilled(kit::to_im(rect.min), kit::to_im(rect.max), kit::to_im_color(color), rounding);
}

void line(ImDrawList* dl, kit::Vec2 a, kit::Vec2 b, ui::Rgba color, float width) {
  dl->AddLine(kit::to_im(a), kit::to_im(b), kit::to_im_color(color), width);
}

}  // namespace velmora::app::window

/*
 * Opens a kit area whose frame is painted by hand into its own draw list. begin_popup_area pushes
 * the style, begins the area without a background and draws shadow, fill and stroke before any
 * content is added. The pushed style stays in force for the body until end_popup_area removes it,
 * so the two must be paired.
 */
#include "kit/popup_frame.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"
#include "kit/kit.hpp"

namespace velmora::kit {

namespace {

// Steps of the blur ramp; 30 points of blur in steps of 2.5.
constexpr int kShadowLayers = 12;

}  // namespace

PopupFrame popup_frame(const Kit& kit) {
  const ui::ThemeStyle& t = kit.style().values;
  PopupFrame f;
  f.fill = t.window_fill;
  f.stroke = t.window_stroke;
  f.shadow.offset = {0.0f, 10.0f};
  f.shadow.blur = 30.0f;
  f.shadow.spread = 0.0f;
  f.shadow.color = t.popup_shadow.color;
  return f;
}

void paint_shadow(ImDrawList* dl, const Rect& rect, float radius, const ui::Shadow& shadow) {
  const ui::Rgba straight = ui::to_straight(shadow.color);
  if (straight.a == 0 || !rect.is_positive()) return;
  // Layers of one alpha whose overlap gives the shadow's alpha where all of
  // them cover: 1 - (1 - a)^n = A.
  const float total = static_cast<float>(straight.a) / 255.0f;
  // For A = 0.5 a layer gets 1 - 0.5^(1/12), about 0.056, which is 14 of 255.
  const float layer = 1.0f - std::pow(1.0f - total, 1.0f / kShadowLayers);
  const ImU32 col =
      IM_COL32(straight.r, straight.g, straight.b, static_cast<int>(std::lround(layer * 255.0f)));
  const Rect base{{rect.min.x + shadow.offset.x, rect.min.y + shadow.offset.y},
                  {rect.max.x + shadow.offset.x, rect.max.y + shadow.offset.y}};
  const float half = shadow.blur * 0.5f;
  for (int k = 0; k < kShadowLayers; ++k) {
    // With blur 30 and spread 0, grow runs from -13.75 at k = 0 to 13.75 at k = 11. The outer edge
    // is covered by few layers and the middle by all of them, which makes the fade.
    const float grow =
        shadow.spread - half + shadow.blur * (static_cast<float>(k) + 0.5f) / kShadowLayers;
    const Rect r = base.expand(grow);
    // The inner layers of a small rectangle can shrink to nothing.
    if (!r.is_positive()) continue;
    // The corner follows the growth: radius 7 becomes 20.75 on the outermost layer, and 7 - 13.75
    // is held at 0 on the innermost.
    dl->AddRectFilled(to_im(r.min), to_im(r.max), col, std::max(radius + grow, 0.0f));
  }
}

void begin_popup_area(Kit& kit, WidgetId id, const AreaOptions& options, float content_width) {
  const PopupFrame f = popup_frame(kit);
  // Begin reads these style values, so they are pushed before begin_area.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(f.margin, f.margin));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, f.radius);
  // The frame is painted here, over the shadow: the toolkit's own fill and
  // border would come first and lie under it.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::SetNextWindowContentSize(ImVec2(content_width, 0));
  AreaOptions o = options;
  o.background = false;
  begin_area(kit, id, o);
  kit.row_focus().offer_panel();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const Rect r{from_im(w->Pos), {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
  ImDrawList* dl = w->DrawList;
  // The shadow reaches outside the window, whose own clip would cut it off; the pop below restores
  // that clip for the content.
  dl->PushClipRectFullScreen();
  paint_shadow(dl, r, f.radius, f.shadow);
  dl->AddRectFilled(to_im(r.min), to_im(r.max), to_im_color(f.fill), f.radius);
  if (f.stroke.width > 0 && f.stroke.color.a > 0) {
    dl->AddRect(to_im(r.min), to_im(r.max), to_im_color(f.stroke.color), f.radius, ImDrawFlags_None,
                f.stroke.width);
  }
  dl->PopClipRect();
}

Rect end_popup_area(Kit& kit) {
  const Rect r = end_area(kit);
  // Matches the three pushes in begin_popup_area.
  ImGui::PopStyleVar(3);
  return r;
}

}  // namespace velmora::kit

/*
 * Draws labels, spaces, selectable rows and a centred button at the current ImGui cursor, so the
 * order of the calls is the layout. Text styles come from the theme held by the kit, and id_of
 * supplies widget ids that depend on the window they are made in.
 */
#include "toolbar/window_parts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "kit/imgui_util.hpp"
#include "kit/interact.hpp"
#include "kit/text_paint.hpp"

namespace velmora::ui {

namespace {

kit::TextFormat styled(kit::Kit& kit, const TextStyle& style, Rgba color) {
  return kit.style().format(style, color);
}

}  // namespace

void heading_label(kit::Kit& kit, std::string_view text) {
  const ThemeStyle& t = kit.style().values;
  kit::text_label(kit, text, styled(kit, t.heading, t.text));
}

// A wrap width of 0 or less means that the text is not wrapped.
void small_label(kit::Kit& kit, std::string_view text, Rgba color, float wrap_width) {
  kit::text_label(kit, text, styled(kit, kit.style().values.small, color),
                  wrap_width > 0 ? wrap_width : kit::kUnbounded);
}

void body_label(kit::Kit& kit, std::string_view text, Rgba color, float wrap_width) {
  kit::text_label(kit, text, styled(kit, kit.style().values.body, color),
                  wrap_width > 0 ? wrap_width : kit::kUnbounded);
}

void vertical_space(float height) {
  // ImGui adds the item spacing after the dummy, so it is taken off here: 12 points with a spacing
  // of 4 give a dummy of 8. A request below the spacing still leaves the spacing.
  ImGui::Dummy(ImVec2(0.0f, std::max(0.0f, height - ImGui::GetStyle().ItemSpacing.y)));
}

kit::Response selectable_text(kit::Kit& kit, kit::WidgetId id, std::string_view text, bool selected,
                              float width) {
  const ThemeStyle& t = kit.style().values;
  auto galley = kit.layout(kit::LayoutJob::simple(text, kit.style().body(t.text)));
  const float h = std::max(galley->height + 2 * t.button_padding.y, 20.0f);
  float w = galley->width + 2 * t.button_padding.x;
  if (width < 0) w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  if (width > 0) w = width;
  // Space and click area are claimed before the visibility test, so a row scrolled out of view
  // keeps its place in the layout and only its painting is skipped.
  kit::Response r = kit::allocate(kit, {w, h}, kit::Sense::Click, id);
  if (!ImGui::IsItemVisible()) return r;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const WidgetVisuals& v = r.held ? t.active : r.hovered ? t.hovered : t.inactive;
  // Selection wins over hover, and a row with neither gets a transparent fill, which is not drawn.
  const Rgba fill = selected ? t.selection_fill : r.hovered ? v.weak_bg_fill : Rgba{0, 0, 0, 0};
  if (fill.a > 0)
    dl->AddRectFilled(kit::to_im(r.rect.min), kit::to_im(r.rect.max), kit::to_im_color(fill),
                      v.corner_radius);
  if (selected && t.selection_stroke.width > 0)
    dl->AddRect(kit::to_im(r.rect.min), kit::to_im(r.rect.max),
                kit::to_im_color(t.selection_stroke.color), v.corner_radius, ImDrawFlags_None,
                t.selection_stroke.width);
  kit::paint_galley(kit, dl,
                    {r.rect.min.x + t.button_padding.x, r.rect.center().y - galley->height * 0.5f},
                    *galley);
  if (r.hovered) kit::set_pointing_hand_cursor();
  return r;
}

bool window_close_button(kit::Kit&) {
  const ImGuiStyle& s = ImGui::GetStyle();
  const float w = ImGui::CalcTextSize("Close").x + 2 * s.FramePadding.x;
  const float avail = ImGui::GetContentRegionAvail().x;
  // With 200 points available and a 60-point button the cursor moves by 70; a region narrower than
  // the button moves it by 0.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - w) * 0.5f));
  return ImGui::Button("Close");
}

kit::WidgetId id_of(std::string_view name, std::uint64_t key) {
  // Both ends are passed because a string_view need not end in a zero byte. GetID mixes in the
  // window's id stack, so a name gives different ids in different windows. The key is hashed in
  // even when it is 0.
  ImGuiID seed = ImGui::GetID(name.data(), name.data() + name.size());
  return ImHashData(&key, sizeof key, seed);
}

}  // namespace velmora::ui

/*
 * Draws the toolbar's framed buttons, icon toggles and drop-down menus. Text and icons become a
 * layout job, which the kit lays out into a galley that gives the size and is then painted;
 * toolbar_menu_frame does this for the disabled placeholders and the menu button alike. A control
 * first allocates its rectangle and gets its response, then paints into the window's draw list. No
 * menu state is kept here: the toolkit holds it under the popup id, so a caller must pass the same
 * id in each frame.
 */
#include "toolbar/toolbar_parts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "kit/imgui_util.hpp"
#include "kit/layers.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "style/color.hpp"
#include "toolbar_logic/toolbar_host.hpp"

namespace velmora::ui {

namespace {

constexpr float kFrameRadius = 7.0f;
// Zero alpha makes toolbar_menu_frame skip its background rectangle.
constexpr Rgba kTransparent{0, 0, 0, 0};

// Whether a main-button click ended this frame that was pressed and released
// inside `r` without turning into a drag (a scroll bar drag is no click).
bool main_click_inside(const Rect& r) {
  const ImGuiIO& io = ImGui::GetIO();
  if (!ImGui::IsMouseReleased(ImGuiMouseButton_Left)) return false;
  const float t = io.MouseDragThreshold;
  // ImGui keeps the greatest distance squared, so the threshold is squared too. With a threshold
  // of 6, straying 5 points gives 25 < 36, a click; straying 7 and coming back still gives 49, a
  // drag.
  return io.MouseDragMaxDistanceSqr[0] < t * t && r.contains(kit::from_im(io.MouseClickedPos[0])) &&
         r.contains(kit::from_im(io.MousePos));
}

// The kind is pushed as a seed, so one label used for two kinds of placeholder gets two ids. The
// end pointers are passed because a string_view need not end in a null character.
kit::WidgetId placeholder_id(std::string_view kind, std::string_view label) {
  ImGui::PushID(kind.data(), kind.data() + kind.size());
  const kit::WidgetId id = ImGui::GetID(label.data(), label.data() + label.size());
  ImGui::PopID();
  return id;
}

void disabled_with_hover(kit::DrawContext& dc, kit::WidgetId id, const kit::LayoutJob& job,
                         const std::string& hover) {
  const kit::Response r = toolbar_menu_frame(dc.kit, id, job, kTransparent, false);
  kit::show_tooltip_text(dc.kit, r, hover);
}

}  // namespace

kit::LayoutJob toolbar_glyph_job(char32_t glyph, Rgba color) {
  kit::StyledText icon = kit::icon_text(glyph, 15.0f);
  return kit::LayoutJob::simple(icon.text, icon.format(color));
}

kit::LayoutJob toolbar_menu_job(char32_t glyph, std::string_view label, Rgba color) {
  return kit::icon_label_job(glyph, label, "", color, color, true);
}

// Padding counts on both sides, and the height has a floor: with a vertical padding of 4, a galley
// 18 high gives 26 and is raised to 32, while one 30 high gives 38.
Vec2 toolbar_menu_frame_size(kit::Kit& kit, const kit::LayoutJob& job) {
  const ThemeStyle& t = kit.style().values;
  auto galley = kit.layout(job);
  return {galley->width + 2 * t.button_padding.x,
          std::max(galley->height + 2 * t.button_padding.y, kToolbarButtonHeight)};
}

kit::Response toolbar_menu_frame(kit::Kit& kit, kit::WidgetId id, const kit::LayoutJob& job,
                                 Rgba fill, bool enabled) {
  auto galley = kit.layout(job);
  kit::Response r =
      kit::allocate(kit, toolbar_menu_frame_size(kit, job), kit::Sense::Click, id, enabled);
  // Asks about the last item, so it must directly follow the allocation. A button scrolled out of
  // view still takes its space and returns its response; only the painting is skipped.
  if (!ImGui::IsItemVisible()) return r;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float opacity = enabled ? 1.0f : 0.5f;
  if (fill.a > 0)
    dl->AddRectFilled(kit::to_im(r.rect.min), kit::to_im(r.rect.max),
                      kit::to_im_color(scaled(fill, opacity)), kFrameRadius);
  // A galley is placed by its top-left corner, so half its size is taken off the centre: centre x
  // 100 and width 40 start the text at 80.
  const Vec2 c = r.rect.center();
  kit::PaintOptions o;
  o.opacity = opacity;
  kit::paint_galley(kit, dl, {c.x - galley->width * 0.5f, c.y - galley->height * 0.5f}, *galley, o);
  return r;
}

void toolbar_disabled_button(kit::DrawContext& dc, char32_t glyph, std::string_view label,
                             Rgba color) {
  disabled_with_hover(dc, placeholder_id("vl_tb_disabled", label), toolbar_glyph_job(glyph, color),
                      needs_table_hover(label));
}

void toolbar_unbuilt_button(kit::DrawContext& dc, char32_t glyph, std::string_view label,
                            Rgba color) {
  disabled_with_hover(dc, placeholder_id("vl_tb_unbuilt", label), toolbar_glyph_job(glyph, color),
                      unbuilt_hover(label));
}

void toolbar_disabled_menu_button(kit::DrawContext& dc, char32_t glyph, std::string_view label,
                                  Rgba color) {
  disabled_with_hover(dc, placeholder_id("vl_tb_disabled_menu", label),
                      toolbar_menu_job(glyph, label, color), needs_table_hover(label));
}

// The result is filled before the visibility test, so a clipped toggle still reports its rectangle
// and click to the caller.
PanelToggle toolbar_panel_toggle(kit::DrawContext& dc, kit::WidgetId id, char32_t glyph,
                                 std::string_view hover, bool on) {
  kit::Kit& kit = dc.kit;
  const kit::Response r = kit::allocate(kit, kToolbarIconButtonSize, kit::Sense::Click, id);
  kit::show_tooltip_text(kit, r, hover);
  PanelToggle out{r.rect, r.clicked, panel_toggle_highlighted(on, r.hovered)};
  if (!ImGui::IsItemVisible()) return out;
  const Palette& p = dc.palette;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The tint goes in before the glyph because a draw list paints in call order.
  if (out.highlighted)
    dl->AddRectFilled(kit::to_im(r.rect.min), kit::to_im(r.rect.max),
                      kit::to_im_color(with_alpha(p[pal::kAccent], 41)), kFrameRadius);
  const Rgba color =
      out.highlighted ? ensure_contrast(p[pal::kWindowFill], p[pal::kAccent]) : p[pal::kText];
  auto galley = kit.layout(toolbar_glyph_job(glyph, color));
  const Vec2 c = r.rect.center();
  kit::paint_galley(kit, dl, {c.x - galley->width * 0.5f, c.y - galley->height * 0.5f}, *galley);
  return out;
}

// The bar lies inside the button, not below it: a bottom edge at 40 gives a bar from 38 to 40.
void toolbar_accent_bar(const Rect& button, Rgba color) {
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(button.min.x, button.max.y - 2.0f),
                                            kit::to_im(button.max), kit::to_im_color(color));
}

bool toolbar_menu_open(kit::WidgetId popup_id) {
  return kit::is_popup_open(popup_id);
}

// Runs in a fixed order: button, toggle, popup with its body, then the closing checks. Toggling
// before the open test lets the menu appear in the frame of the click.
ToolbarMenu toolbar_menu_button(kit::DrawContext& dc, kit::WidgetId button_id,
                                kit::WidgetId popup_id, const kit::LayoutJob& job,
                                float content_width, const std::function<void()>& body,
                                MenuClose close) {
  kit::Kit& kit = dc.kit;
  ToolbarMenu out;
  out.button = toolbar_menu_frame(kit, button_id, job, kTransparent);
  const kit::Response& r = out.button;
  // While the menu is open it has the focus, so a press on the button only
  // closes it (the toolkit closes a popup on a press outside it, and the
  // button does not react under an open popup): the second click toggles.
  if (r.clicked) kit::toggle_popup(popup_id);
  // Without flags this tests only the current popup level, the one at which BeginPopupEx below
  // looks for the popup.
  if (!ImGui::IsPopupOpen(popup_id, ImGuiPopupFlags_None)) return out;

  // Below the button, its left edge on the button's but kept inside the window.
  const ImGuiStyle& s = ImGui::GetStyle();
  const float width = content_width + 2 * s.WindowPadding.x;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float right = vp->WorkPos.x + vp->WorkSize.x;
  // With a work area from 0 to 1000 and a width of 200, a button at 900 puts the menu at 800. If
  // the menu is wider than the work area, the outer max wins and its left edge stays in view.
  const float x = std::max(vp->WorkPos.x, std::min(r.rect.min.x, right - width));
  ImGui::SetNextWindowPos(ImVec2(x, r.rect.max.y));
  // Equal minimum and maximum fix the outer width, which is why the window padding was added to
  // content_width; the height follows the content.
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
  Rect popup_rect;
  // EndPopup may be called only when this returns true, and the popup's rectangle can be read only
  // between the two, while it is the current window.
  if (ImGui::BeginPopupEx(popup_id,
                          ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                              ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    out.open = true;
    body();
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    popup_rect = Rect{kit::from_im(w->Pos),
                      kit::from_im(ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y))};
    // An auto-sized popup finds its size over a few frames.
    if (w->Appearing || w->HiddenFramesCannotSkipItems > 0 || w->HiddenFramesCanSkipItems > 0)
      kit.request_repaint();
    ImGui::EndPopup();
  }
  // A row worked from the keyboard closes it as a click on it does.
  if (close == MenuClose::OnAnyClick &&
      (main_click_inside(popup_rect) || (out.open && kit.row_focus().activated_this_frame())))
    kit::close_popup(popup_id);
  kit::close_popup_on_click_outside(kit, popup_id, r, popup_rect);
  kit::close_popup_on_escape(popup_id);
  // Read again because each of the checks above may have closed the popup after its body was
  // drawn.
  if (!kit::is_popup_open(popup_id)) out.open = false;
  return out;
}

}  // namespace velmora::ui

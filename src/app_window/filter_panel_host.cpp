/*
 * Shows the filter editor in a self-sizing window hung from the toolbar's bottom edge, then
 * decides whether it stays open. The panel is drawn first because its final rectangle feeds the
 * outside-press test. Both ways of closing clear the same flag, on which the next call returns at
 * once.
 */
#include "app_window/filter_panel_host.hpp"

#include <imgui.h>

#include "kit/imgui_util.hpp"
#include "kit/shared_widgets.hpp"
#include "panels/filter_panel_view.hpp"

namespace velmora::app::window {

void host_filter_panel(kit::DrawContext& dc, AppState& app, const kit::Rect& toolbar) {
  if (!app.filter_panel.open) return;
  ImGui::SetNextWindowPos(kit::to_im(ui::Vec2{toolbar.min.x + 10.0f, toolbar.max.y}));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, kit::to_im_vec4(dc.palette[ui::pal::kPanelFill]));
  ImGui::PushStyleColor(ImGuiCol_Border, kit::to_im_vec4(dc.palette[ui::pal::kBorder]));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoNav;
  const bool visible = ImGui::Begin("##vl_filter_panel", nullptr, flags);
  ImGui::PopStyleColor(2);
  if (visible) ui::filter_panel(dc, app);
  // Position, size and focus belong to the current window, so they are read before End.
  const ui::Vec2 pos = kit::from_im(ImGui::GetWindowPos());
  const ui::Vec2 size = kit::from_im(ImGui::GetWindowSize());
  const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
  ImGui::End();
  const kit::Rect panel{pos, {pos.x + size.x, pos.y + size.y}};
  kit::close_panel_on_click_outside(dc.kit, app.filter_panel.open, panel, kit::Rect{});
  // An active item or an open popup has first claim on Escape, so that press does not also close
  // the panel. Key repeats are ignored.
  if (focused && !ImGui::IsAnyItemActive() && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) &&
      ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
    app.filter_panel.open = false;
  }
}

}  // namespace velmora::app::window

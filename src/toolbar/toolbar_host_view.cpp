// The toolbar host: the row, then the five drop-down panels, each hung
// from the rectangle its button recorded this frame and closed by Escape,
// a press outside it and its button, or its button's absence.

#include <SDL_keycode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/shared_widgets.hpp"
#include "runner/frame.hpp"
#include "toolbar/toolbar_row.hpp"
#include "toolbar/toolbar_views.hpp"

namespace velmora::ui {

namespace {

// Gathers this frame's keys and pointer into one value, which toolbar_host reads once before its
// loop, so the panels it draws all judge the same input.
PanelInput panel_input(kit::DrawContext& dc) {
  PanelInput in;
  for (const runner::KeyEvent& k : dc.frame.input().keys()) {
    // A held Escape sends repeats; skipping them keeps one long press from counting again. The
    // false passed to IsKeyPressed does the same.
    if (k.key == SDLK_ESCAPE && !k.repeat) in.escape_pressed = true;
  }
  // Headless frames feed the toolkit directly.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) in.escape_pressed = true;
  in.main_pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
    in.any_pressed = in.any_pressed || ImGui::IsMouseClicked(b);
  // ImGui marks an absent mouse with a huge negative position, which must not be taken for a real
  // point outside the panels.
  if (ImGui::IsMousePosValid()) {
    const ImVec2 p = ImGui::GetIO().MousePos;
    in.pointer = std::array<float, 2>{p.x, p.y};
  }
  return in;
}

kit::WidgetId panel_widget_id(ToolbarPanel panel) {
  return toolbar_id("vl_toolbar_panel", static_cast<std::uint64_t>(panel));
}

// Draws the inside of a panel already begun. An empty filter callback, or no active tab for the
// row height, leaves the frame without content.
void panel_content(kit::DrawContext& dc, app::AppState& app, ToolbarPanel panel, float width,
                   const FilterPanelContent& filter) {
  switch (panel) {
    case ToolbarPanel::Filter:
      if (filter) filter(width);
      return;
    case ToolbarPanel::Heat:
      heatmap_options_panel(dc, width, app);
      return;
    case ToolbarPanel::RowHeight:
      if (engine::TabDocument* tab = app::active_tab(app)) row_height_panel_host(dc, width, *tab);
      return;
    case ToolbarPanel::Convert:
      convert_panel(dc, width, app);
      return;
    case ToolbarPanel::NumberFormat:
      number_format_panel(dc, width, app);
      return;
  }
}

}  // namespace

void toolbar_host(kit::DrawContext& dc, app::AppState& app, const Rect& row,
                  const FilterPanelContent& filter_panel) {
  ToolbarAnchors anchors;
  columns_toolbar(dc, app, row, anchors);

  // Pointers to the app's own flags, so the store at the end of the loop closes the panel in the
  // app's state.
  const PanelOpenFlags flags{&app.filter_panel.open, &app.heat_panel.options_open,
                             &app.row_height_panel_open, &app.convert_panel_open,
                             &app.number_format_panel_open};
  // Needs the anchors that columns_toolbar has just filled, so the row must be drawn first. The
  // loop uses one index for shown and kToolbarPanels, so their orders must agree.
  const std::array<bool, 5> shown = settle_panel_flags(flags, anchors, !app.tabs.empty());
  const PanelInput in = panel_input(dc);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const Rect content = Rect::from_size(kit::from_im(vp->WorkPos), kit::from_im(vp->WorkSize));
  for (std::size_t i = 0; i < kToolbarPanels.size(); ++i) {
    if (!shown[i]) continue;
    const ToolbarPanel panel = kToolbarPanels[i];
    // Dereferenced without a test: a panel may be shown only if its button recorded an anchor this
    // frame.
    const Rect anchor = *toolbar_panel_anchor(anchors, panel);
    const float width = toolbar_panel_width(panel);
    const PanelPlacement at = place_panel(anchor, content, width);
    // Comes before the panel's content, so a selection made by the content in this frame is not
    // cleared again.
    if (panel == ToolbarPanel::Filter)
      clear_filter_selection_on_press(app.filter_panel.selected, in);
    begin_toolbar_panel(dc, panel_widget_id(panel), {at.x, at.y}, !at.downward, width);
    panel_content(dc, app, panel, width, filter_panel);
    const Rect rect = end_toolbar_panel(dc);
    bool open = !panel_closes_on_key(in);
    kit::close_panel_on_click_outside(dc.kit, open, rect, anchor);
    // Written only to close: a flag that the content itself set to false is not turned back on.
    if (!open) *flags.of(panel) = false;
  }
}

void toolbar_panels_to_front() {
  raise_toolbar_panels();
}

}  // namespace velmora::ui

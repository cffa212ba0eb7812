/*
 * Fills the given area with one opaque dark grey rectangle and returns a default outcome; an ImGui
 * window must be current, since its draw list is used.
 */
#include "grid/view/tab_grid.hpp"

#include <imgui.h>

namespace velmora::grid {

PaneOutcome show_tab_grid(kit::DrawContext& dc, vl_table::TableMemory& tables,
                          engine::TabDocument& tab, const kit::Rect& area,
                          const GridDisplayPrefs& prefs) {
  (void)dc;
  (void)tables;
  (void)prefs;
  (void)tab;
  ImGui::GetWindowDrawList()->AddRectFilled(
      ImVec2(area.min.x, area.min.y), ImVec2(area.max.x, area.max.y), IM_COL32(40, 40, 40, 255));
  return {};
}

}  // namespace velmora::grid

/*
 * Times tooltips through one state record held by the kit: the widget last hovered, when that
 * hover began and when a tooltip was last up. begin_tooltip opens the ImGui tooltip only when it
 * returns true, and only then may end_tooltip follow, as it closes that window and pops the style
 * entries counted on opening.
 */
#include "kit/tooltip.hpp"

#include <imgui.h>

#include "kit/imgui_util.hpp"
#include "kit/text_paint.hpp"

namespace velmora::kit {

namespace {
constexpr float kTooltipMaxWidth = 360.0f;
}  // namespace

bool begin_tooltip(Kit& kit, const Response& r, const std::optional<TooltipFrame>& frame) {
  bool over = r.hovered || (!r.enabled && r.contains_pointer);
  if (!over) return false;
  TooltipState& st = kit.tooltips();
  double now = kit.time();
  if (st.hover_id != r.id) {
    st.hover_id = r.id;
    st.hover_start = now;
  }
  st.touched = true;
  double waited = now - st.hover_start;
  double delay = kit.style().tooltip_delay_s;
  // last_shown is renewed on each frame a tooltip is up, so the grace time runs from the last such
  // frame.
  bool in_grace = now - st.last_shown <= kit.style().values.tooltip_grace_s;
  if (waited < delay && !in_grace) {
    kit.request_repaint_after(delay - waited);
    return false;
  }
  st.last_shown = now;
  // Without a custom frame both counts stay zero and end_tooltip pops nothing.
  st.pushed_colors = st.pushed_vars = 0;
  if (frame) {
    ImGui::PushStyleColor(ImGuiCol_PopupBg, to_im_color(frame->fill));
    ImGui::PushStyleColor(ImGuiCol_Border, to_im_color(frame->outline.color));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, frame->outline.width);
    st.pushed_colors = 2;
    st.pushed_vars = 1;
  }
  ImGui::BeginTooltip();
  return true;
}

void end_tooltip(Kit& kit) {
  TooltipState& st = kit.tooltips();
  ImGui::EndTooltip();
  ImGui::PopStyleVar(st.pushed_vars);
  ImGui::PopStyleColor(st.pushed_colors);
  st.pushed_colors = st.pushed_vars = 0;
}

void show_tooltip_text(Kit& kit, const Response& r, std::string_view text) {
  if (!begin_tooltip(kit, r)) return;
  text_label(kit, text, kit.style().body(), kTooltipMaxWidth);
  end_tooltip(kit);
}

}  // namespace velmora::kit

#include "kit/indent.hpp"

#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"
#include "kit/kit.hpp"

namespace velmora::kit {

IndentGuide::IndentGuide(const Kit& kit) : kit_(kit) {
  ImGui::Indent();
  top_ = ImGui::GetCursorScreenPos().y;
}

IndentGuide::~IndentGuide() {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const float left = w->DC.CursorPos.x;  // the indented block's left edge
  // The cursor is one item gap below the block's last item.
  const float bottom = w->DC.CursorPos.y - ImGui::GetStyle().ItemSpacing.y - 2.0f;
  ImGui::Unindent();
  const ui::Stroke& stroke = kit_.style().values.window_stroke;
  if (bottom <= top_ || stroke.color.a == 0) return;
  // Centred on a pixel, half an indent left of the block.
  const float p = kit_.pixels_per_point() > 0.0f ? kit_.pixels_per_point() : 1.0f;
  const float x = (std::floor((left - 0.5f * ImGui::GetStyle().IndentSpacing) * p) + 0.5f) / p;
  const float half = 0.5f / p;
  w->DrawList->AddRectFilled(ImVec2(x - half, top_), ImVec2(x + half, bottom),
                             to_im_color(stroke.color));
}

}  // namespace velmora::kit

/*
 * Places items by moving ImGui's cursor. The right-filled row carries its own right end from call
 * to call, while the wrapping row measures from the last submitted item, so that item must be the
 * row's previous one.
 */
#include "kit/rows.hpp"

#include <imgui.h>

#include "kit/imgui_util.hpp"

namespace velmora::kit {

RtlRow::RtlRow(const Rect& area, float spacing)
    : area_(area), spacing_(spacing), right_(area.max.x) {}

Rect RtlRow::next(Vec2 size) {
  // In an area ending at 100 with spacing 4, two items 20 wide span 80 to 100 and 56 to 76.
  if (!first_) right_ -= spacing_;
  first_ = false;
  float top = area_.min.y + (area_.height() - size.y) * 0.5f;
  Rect r{{right_ - size.x, top}, {right_, top + size.y}};
  right_ = r.min.x;
  ImGui::SetCursorScreenPos(to_im(r.min));
  return r;
}

void RtlRow::space(float width) {
  right_ -= width;
}

bool fits_on_line(float last_right, float spacing, float width, float max_x) {
  return last_right + spacing + width <= max_x;
}

WrapRow::WrapRow(float max_x, float spacing_x)
    : max_x_(max_x), spacing_(spacing_x), start_x_(ImGui::GetCursorScreenPos().x) {}

void WrapRow::next(float width) {
  if (count_++ == 0) return;
  float last_right = ImGui::GetItemRectMax().x;
  if (fits_on_line(last_right, spacing_, width, max_x_)) {
    ImGui::SameLine(0.0f, spacing_);
  } else {
    // ImGui already moved the cursor to a new line after the last item.
    ImGui::SetCursorScreenPos(ImVec2(start_x_, ImGui::GetCursorScreenPos().y));
  }
}

}  // namespace velmora::kit

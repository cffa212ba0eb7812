#include "kit/drag_field.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

namespace velmora::kit {

namespace {

float clamped(double v, const DragFieldSpec& spec) {
  return std::clamp(static_cast<float>(v), spec.lo, spec.hi);
}

}  // namespace

// The same steps as the toolkit's own drag field, with the text conversions
// replaced: its typed text would go through its expression reader ("+5" adds,
// "12abc" reads as 12), which these fields must not accept.
bool drag_field(const char* str_id, float& value, const DragFieldSpec& spec) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  ImGuiContext& g = *GImGui;
  const ImGuiStyle& style = g.Style;
  const ImGuiID id = window->GetID(str_id);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + spec.width, pos.y + g.FontSize + style.FramePadding.y * 2));
  ImGui::ItemSize(bb, style.FramePadding.y);
  if (!ImGui::ItemAdd(bb, id, &bb, ImGuiItemFlags_Inputable)) return false;
  const bool hovered = ImGui::ItemHoverable(bb, id);
  bool typing = ImGui::TempInputIsActive(id);
  if (!typing) {
    const bool tabbed = (g.LastItemData.StatusFlags & ImGuiItemStatusFlags_FocusedByTabbing) != 0;
    const bool clicked = hovered && g.IO.MouseClicked[0];
    const bool double_clicked = hovered && g.IO.MouseDoubleClicked[0];
    const bool activate =
        tabbed || clicked || double_clicked || g.NavActivateId == id || g.NavActivateInputId == id;
    typing = tabbed || (clicked && g.IO.KeyCtrl) || double_clicked || g.NavActivateInputId == id;
    if (activate && !typing) {
      ImGui::SetActiveID(id, window);
      ImGui::SetFocusID(id, window);
      ImGui::FocusWindow(window);
      g.ActiveIdUsingNavDirMask = (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right);
    }
  }
  if (typing) {
    // The text field keeps its own copy while it is active; this buffer
    // only seeds it on the first frame and receives each edit.
    char buf[64];
    const std::string shown = spec.format(value);
    const std::size_t n = std::min(shown.size(), sizeof buf - 1);
    std::memcpy(buf, shown.data(), n);
    buf[n] = '\0';
    if (!ImGui::TempInputText(bb, id, str_id, buf, static_cast<int>(sizeof buf),
                              static_cast<int>(ImGuiInputTextFlags_AutoSelectAll) |
                                  static_cast<int>(ImGuiInputTextFlags_NoMarkEdited)))
      return false;
    const std::optional<double> typed = spec.parse(buf);
    if (!typed || !std::isfinite(*typed)) return false;
    const float next = clamped(*typed, spec);
    if (next == value) return false;
    value = next;
    ImGui::MarkItemEdited(id);
    return true;
  }
  const ImU32 fill = ImGui::GetColorU32(g.ActiveId == id ? ImGuiCol_FrameBgActive
                                        : hovered        ? ImGuiCol_FrameBgHovered
                                                         : ImGuiCol_FrameBg);
  ImGui::RenderNavHighlight(bb, id);
  ImGui::RenderFrame(bb.Min, bb.Max, fill, true, style.FrameRounding);
  // An empty format: the toolkit neither rounds the dragged value nor
  // writes a text of its own.
  const bool changed = ImGui::DragBehavior(id, ImGuiDataType_Float, &value, spec.speed, &spec.lo,
                                           &spec.hi, "", ImGuiSliderFlags_AlwaysClamp);
  if (changed) ImGui::MarkItemEdited(id);
  const std::string text = spec.format(value);
  ImGui::RenderTextClipped(bb.Min, bb.Max, text.data(), text.data() + text.size(), nullptr,
                           ImVec2(0.5f, 0.5f));
  return changed;
}

}  // namespace velmora::kit

#include "kit/drag_field.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <imgui.h>
#include <imgui_internal.h>

namespace velmora::kit {

namespace {

float clamped(double v, const DragFieldSpec& spec) {
  return std::clamp(static_cast<float>(v), spec.lo, spec.hi);
}

// The pointer drag in progress (one at a time: ImGui has one active item).
// It is measured in the window's units (pixels) from the press, unrounded,
// and turned into points at the scale of the press: a field that changes the
// interface scale moves the pointer's position in points under the drag, and
// ImGui's position is floored to whole points of the scale in force, so
// going through it would feed the scale back into the value.
struct PointerDrag {
  ImGuiID id = 0;
  float start_x = 0.0f;  // window units
  float points_per_unit = 1.0f;
  float start_value = 0.0f;
  bool moving = false;  // past the toolkit's drag threshold
};
PointerDrag& pointer_drag() {
  static PointerDrag d;
  return d;
}

struct WindowPointer {
  Vec2 pos;
  float points_per_unit = 1.0f;
};

std::optional<WindowPointer> window_pointer(const DragFieldSpec& spec) {
  if (spec.pointer_window && spec.window_to_points > 0.0f)
    return WindowPointer{*spec.pointer_window, spec.window_to_points};
  const ImGuiIO& io = GImGui->IO;
  if (!ImGui::IsMousePosValid(&io.MousePos)) return std::nullopt;
  const float p = io.DisplayFramebufferScale.x > 0.0f ? io.DisplayFramebufferScale.x : 1.0f;
  return WindowPointer{{io.MousePos.x * p, io.MousePos.y * p}, 1.0f / p};
}

// The value the pointer's position gives, once past the toolkit's drag
// threshold; nullopt while within it or with no pointer.
std::optional<float> dragged_value(PointerDrag& d, const DragFieldSpec& spec) {
  const std::optional<WindowPointer> p = window_pointer(spec);
  if (!p) return std::nullopt;
  const float moved_points = (p->pos.x - d.start_x) * d.points_per_unit;
  if (!d.moving && std::abs(moved_points) < GImGui->IO.MouseDragThreshold * 0.5f)
    return std::nullopt;
  d.moving = true;
  return clamped(
      static_cast<double>(d.start_value) + static_cast<double>(moved_points) * spec.speed, spec);
}

// One frame of a pointer drag on the active field `id`; true when the value changed.
bool pointer_drag_step(ImGuiID id, float& value, const DragFieldSpec& spec) {
  ImGuiContext& g = *GImGui;
  PointerDrag& d = pointer_drag();
  if (d.id != id || g.ActiveIdIsJustActivated) {
    const std::optional<WindowPointer> p = window_pointer(spec);
    d = PointerDrag{id, p ? p->pos.x : 0.0f, p ? p->points_per_unit : 1.0f, value, false};
  }
  const bool released = !g.IO.MouseDown[0];
  // A move that comes in the same frame as the release still counts: the
  // value is where the pointer let go.
  const std::optional<float> next = dragged_value(d, spec);
  if (released) {
    ImGui::ClearActiveID();
    d = PointerDrag{};
  }
  if (!next || *next == value) return false;
  value = *next;
  return true;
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
  bool changed = false;
  if (g.ActiveId == id && g.ActiveIdSource == ImGuiInputSource_Mouse) {
    changed = pointer_drag_step(id, value, spec);
  } else {
    // Keyboard steps. An empty format: the toolkit neither rounds the value
    // nor writes a text of its own.
    changed = ImGui::DragBehavior(id, ImGuiDataType_Float, &value, spec.speed, &spec.lo, &spec.hi,
                                  "", ImGuiSliderFlags_AlwaysClamp);
  }
  if (changed) ImGui::MarkItemEdited(id);
  const std::string text = spec.format(value);
  ImGui::RenderTextClipped(bb.Min, bb.Max, text.data(), text.data() + text.size(), nullptr,
                           ImVec2(0.5f, 0.5f));
  return changed;
}

}  // namespace velmora::kit

// Submenu rows: the menu's own row shape with ImGui 1.86's submenu behaviour
// (BeginMenu's), which cannot be given another row look.

#include <cfloat>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/icons.hpp"
#include "kit/shared_widgets.hpp"

namespace velmora::kit {

namespace {

constexpr float kChevronSize = 10.0f;

// The submenu this menu window has open, if any.
ImGuiWindow* open_child_menu(ImGuiWindow* window) {
  ImGuiContext& g = *GImGui;
  if (g.BeginPopupStack.Size >= g.OpenPopupStack.Size) return nullptr;
  const ImGuiPopupData& next = g.OpenPopupStack[g.BeginPopupStack.Size];
  return next.SourceWindow == window ? next.Window : nullptr;
}

// True when the pointer moves from its last position into the triangle
// spanned towards the open submenu's near edge, so crossing other rows on the
// way does not close it.
bool heading_into(ImGuiWindow* window, ImGuiWindow* child) {
  ImGuiContext& g = *GImGui;
  if (child == nullptr || g.HoveredWindow != window) return false;
  const ImRect next = child->Rect();
  const bool right = window->Pos.x < child->Pos.x;
  ImVec2 ta(g.IO.MousePos.x - g.IO.MouseDelta.x, g.IO.MousePos.y - g.IO.MouseDelta.y);
  ImVec2 tb = right ? next.GetTL() : next.GetTR();
  ImVec2 tc = right ? next.GetBL() : next.GetBR();
  const float extra = ImClamp(ImFabs(ta.x - tb.x) * 0.30f, 5.0f, 30.0f);
  ta.x += right ? -0.5f : 0.5f;
  // At most 200 high, so a tall submenu does not swallow the rows near it.
  tb.y = ta.y + ImMax((tb.y - extra) - ta.y, -100.0f);
  tc.y = ta.y + ImMin((tc.y + extra) - ta.y, 100.0f);
  return ImTriangleContainsPoint(ta, tb, tc, g.IO.MousePos);
}

// The label at the left, the chevron at the right end.
RowButtonSpec submenu_row_spec(std::string_view label) {
  RowButtonSpec spec;
  StyledText text;
  text.text = std::string(label);
  spec.left.push_back(std::move(text));
  spec.right.push_back(icon_text(kIconChevronRight, kChevronSize));
  return spec;
}

}  // namespace

float submenu_row_width(Kit& kit, std::string_view label) {
  return row_button_width(kit, submenu_row_spec(label));
}

bool begin_submenu(Kit& kit, std::string_view label, WidgetId id, float width,
                   std::optional<WidgetId> hover_area) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  bool open = ImGui::IsPopupOpen(id, ImGuiPopupFlags_None);
  const ImVec2 pos = window->DC.CursorPos;

  RowButtonSpec spec = submenu_row_spec(label);
  spec.widget_id = hover_area;
  spec.selected = false;
  spec.id = id;
  spec.highlighted = open;
  const Response r = wide_button(kit, spec);

  const bool heading = heading_into(window, open_child_menu(window));
  bool want_open = false;
  if (!open && (r.clicked || (r.hovered && !heading))) want_open = true;
  if (g.NavId == id && g.NavMoveDir == ImGuiDir_Right) {
    want_open = true;
    ImGui::NavMoveRequestCancel();
  }
  const bool want_close = open && !r.hovered && g.HoveredWindow == window &&
                          g.HoveredIdPreviousFrame != 0 && g.HoveredIdPreviousFrame != id &&
                          !heading;
  if (want_close) {
    ImGui::ClosePopupToLevel(g.BeginPopupStack.Size, true);
    return false;
  }
  if (want_open) {
    // Another submenu of this menu was open: it closes this frame and this
    // one shows from the next, never two at one level in one frame.
    const bool other_open = g.OpenPopupStack.Size > g.BeginPopupStack.Size;
    ImGui::OpenPopupEx(id);
    if (other_open) return false;
    open = true;
  }
  if (!open) return false;

  // A reference point only: ImGui places a child menu beside its parent.
  ImGui::SetNextWindowPos(ImVec2(pos.x, pos.y - g.Style.WindowPadding.y), ImGuiCond_Always);
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_ChildMenu | ImGuiWindowFlags_ChildWindow |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoNavFocus;
  return ImGui::BeginPopupEx(id, flags);
}

void end_submenu() {
  ImGui::EndMenu();
}

}  // namespace velmora::kit

// Closing popups and drop-down panels on a press outside, and the centred spinner.

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"
#include "kit/layers.hpp"
#include "kit/shared_widgets.hpp"

namespace velmora::kit {

namespace {
std::optional<Vec2> pointer() {
  if (!ImGui::IsMousePosValid()) return std::nullopt;
  return from_im(ImGui::GetIO().MousePos);
}

// Whether the window under the pointer is a popup opened from `panel` (or
// from one of its own popups). The hovered window was found when the frame
// began, so a popup the press opens in this frame is never it.
bool pointer_in_popup_of(const ImGuiWindow* panel) {
  const ImGuiWindow* w = GImGui->HoveredWindow ? GImGui->HoveredWindow->RootWindow : nullptr;
  if (!panel || !w || !(w->Flags & ImGuiWindowFlags_Popup)) return false;
  for (; w; w = w->ParentWindow)
    if (w == panel) return true;
  return false;
}
}  // namespace

bool popup_should_close(bool pressed, std::optional<Vec2> ptr,
                        const std::optional<Response>& widget, const Rect& popup) {
  if (!widget || !pressed) return false;
  if (ptr && (widget->rect.contains(*ptr) || popup.contains(*ptr))) return false;
  return true;
}

bool panel_should_close(bool pressed, bool pressed_in_panel_popup, std::optional<Vec2> ptr,
                        const Rect& panel, const Rect& anchor) {
  if (!pressed || pressed_in_panel_popup) return false;
  if (!ptr) return true;
  return !panel.contains(*ptr) && !anchor.contains(*ptr);
}

void close_popup_on_click_outside(Kit&, WidgetId popup_id, const std::optional<Response>& widget,
                                  const Rect& popup) {
  if (popup_should_close(ImGui::IsMouseClicked(ImGuiMouseButton_Left), pointer(), widget, popup)) {
    close_popup(popup_id);
  }
}

void close_panel_on_click_outside(Kit& kit, bool& open, const Rect& panel, const Rect& anchor) {
  const bool pressed = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  const ImGuiWindow* area = ImGui::FindWindowByID(kit.layers().last_ended_area);
  if (panel_should_close(pressed, pressed && pointer_in_popup_of(area), pointer(), panel, anchor))
    open = false;
}

Response centered_spinner(Kit& kit, const Rect& rect, const SpinnerOptions& options) {
  return spinner_in(kit, rect, options);
}

}  // namespace velmora::kit

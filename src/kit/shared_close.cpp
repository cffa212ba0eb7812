// Closing popups and drop-down panels on a press outside, and the centred spinner.

#include <imgui.h>

#include "kit/imgui_util.hpp"
#include "kit/layers.hpp"
#include "kit/shared_widgets.hpp"

namespace velmora::kit {

namespace {
std::optional<Vec2> pointer() {
  if (!ImGui::IsMousePosValid()) return std::nullopt;
  return from_im(ImGui::GetIO().MousePos);
}
}  // namespace

bool popup_should_close(bool pressed, std::optional<Vec2> ptr,
                        const std::optional<Response>& widget, const Rect& popup) {
  if (!widget || !pressed) return false;
  if (ptr && (widget->rect.contains(*ptr) || popup.contains(*ptr))) return false;
  return true;
}

bool panel_should_close(bool pressed, bool any_popup, std::optional<Vec2> ptr, const Rect& panel,
                        const Rect& anchor) {
  if (!pressed || any_popup) return false;
  if (!ptr) return true;
  return !panel.contains(*ptr) && !anchor.contains(*ptr);
}

void close_popup_on_click_outside(Kit&, WidgetId popup_id, const std::optional<Response>& widget,
                                  const Rect& popup) {
  if (popup_should_close(ImGui::IsMouseClicked(ImGuiMouseButton_Left), pointer(), widget, popup)) {
    close_popup(popup_id);
  }
}

void close_panel_on_click_outside(Kit&, bool& open, const Rect& panel, const Rect& anchor) {
  if (panel_should_close(ImGui::IsMouseClicked(ImGuiMouseButton_Left), any_popup_open(), pointer(),
                         panel, anchor)) {
    open = false;
  }
}

Response centered_spinner(Kit& kit, const Rect& rect, const SpinnerOptions& options) {
  return spinner_in(kit, rect, options);
}

}  // namespace velmora::kit

#include "kit/row_focus.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

namespace velmora::kit {

namespace {

// The window a row belongs to for the keys: its child windows (a scroll
// area) count as the menu or panel around them; a popup, also a submenu, is
// its own.
unsigned scope_of(const ImGuiWindow* w) {
  while (w && (w->Flags & ImGuiWindowFlags_ChildWindow) && !(w->Flags & ImGuiWindowFlags_Popup) &&
         w->ParentWindow)
    w = w->ParentWindow;
  return w ? w->ID : 0;
}

bool pressed(ImGuiKey key, bool repeat) {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat);
}

}  // namespace

std::optional<WidgetId> step_focus(const std::vector<WidgetId>& rows, std::optional<WidgetId> from,
                                   int delta) {
  if (rows.empty()) return from;
  const auto at = from ? std::find(rows.begin(), rows.end(), *from) : rows.end();
  if (at == rows.end()) return delta > 0 ? rows.front() : rows.back();
  const auto i = static_cast<long>(at - rows.begin());
  const long n = std::clamp(i + delta, 0L, static_cast<long>(rows.size()) - 1);
  return rows[static_cast<std::size_t>(n)];
}

void RowFocus::begin_frame() {
  last_ = std::move(seen_);
  seen_.clear();
  moved_ = false;
  activated_ = 0;
  activated_seen_ = false;
  const ImGuiIO& io = ImGui::GetIO();
  if (io.MouseDelta.x != 0 || io.MouseDelta.y != 0) visible_ = false;
  if (scope_ == 0) {
    focus_ = 0;
    return;
  }
  // A text field, a held widget or a chord keeps the keys.
  if (io.WantTextInput || GImGui->ActiveId != 0 || io.KeyCtrl || io.KeyAlt || io.KeySuper) return;
  std::vector<WidgetId> rows;
  for (const Seen& s : last_)
    if (s.scope == scope_) rows.push_back(s.id);
  const bool in_scope = std::find(rows.begin(), rows.end(), focus_) != rows.end();
  const std::optional<WidgetId> from = in_scope ? std::optional(focus_) : std::nullopt;
  const int delta =
      (pressed(ImGuiKey_DownArrow, true) ? 1 : 0) - (pressed(ImGuiKey_UpArrow, true) ? 1 : 0);
  if (delta != 0 && !rows.empty()) {
    focus_ = *step_focus(rows, from, delta);
    visible_ = moved_ = true;
    return;
  }
  if (from && (pressed(ImGuiKey_Space, false) || pressed(ImGuiKey_Enter, false) ||
               pressed(ImGuiKey_KeyPadEnter, false)))
    activated_ = focus_;
}

void RowFocus::end_frame() {
  const ImGuiContext& g = *GImGui;
  const unsigned top = g.OpenPopupStack.Size > 0 && g.OpenPopupStack.back().Window
                           ? g.OpenPopupStack.back().Window->ID
                           : 0;
  const unsigned scope = top != 0 ? top : panel_;
  if (scope != scope_) {
    focus_ = 0;
    visible_ = false;
  }
  scope_ = scope;
  panel_ = 0;
}

void RowFocus::offer_panel() {
  panel_ = scope_of(ImGui::GetCurrentWindow());
}

RowFocus::Row RowFocus::row(WidgetId id, const Rect& rect, bool hovered) {
  const unsigned scope = scope_of(ImGui::GetCurrentWindow());
  seen_.push_back({id, scope});
  const ImGuiIO& io = ImGui::GetIO();
  // The pointer moving over a row takes the focus there, so a key goes on
  // from the row the person sees highlighted.
  if (hovered && (io.MouseDelta.x != 0 || io.MouseDelta.y != 0) && scope == scope_) focus_ = id;
  Row r;
  if (id != focus_ || scope != scope_) return r;
  r.focused = visible_;
  if (moved_) {
    ImGui::ScrollToBringRectIntoView(ImGui::GetCurrentWindow(),
                                     ImRect(rect.min.x, rect.min.y, rect.max.x, rect.max.y));
  }
  if (activated_ == id) {
    r.activated = true;
    activated_seen_ = true;
  }
  return r;
}

std::optional<WidgetId> RowFocus::focused() const {
  if (focus_ == 0) return std::nullopt;
  return focus_;
}

}  // namespace velmora::kit

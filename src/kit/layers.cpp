/*
 * Places windows above the panels by working on ImGui's window list and popup stack. Areas are
 * plain windows that begin_area keeps behind the popups, with a stack in the kit remembering which
 * of them pushed a clip. Popups and modals live in OpenPopupStack, where popup_index finds an id
 * at whatever level it sits, while the begin functions look only at the level being built. Ends
 * mirror begins, and end_popup and end_modal are due only after a begin that reported the window
 * as shown.
 */
#include "kit/layers.hpp"

#include <cfloat>
#include <cstdio>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"

namespace velmora::kit {

namespace {

// Index 0 is the outermost popup; -1 means the id is open at no level.
int popup_index(WidgetId id) {
  ImGuiContext& g = *GImGui;
  for (int n = 0; n < g.OpenPopupStack.Size; ++n) {
    if (g.OpenPopupStack[n].PopupId == id) return n;
  }
  return -1;
}

}  // namespace

void begin_area(Kit& kit, WidgetId id, const AreaOptions& o) {
  char name[32];
  std::snprintf(name, sizeof name, "##kit_area_%08X", id);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing |
                           ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;
  if (!o.interactable) flags |= ImGuiWindowFlags_NoInputs;
  if (!o.background) flags |= ImGuiWindowFlags_NoBackground;
  ImGui::SetNextWindowPos(to_im(o.pos), ImGuiCond_Always, to_im(o.pivot));
  // Begin comes first because raise_below_popups and the clip push both act on the current window.
  ImGui::Begin(name, nullptr, flags);
  // Above the panels, but below popups and modals.
  raise_below_popups();
  if (o.clip) ImGui::PushClipRect(to_im(o.clip->min), to_im(o.clip->max), true);
  // One entry per area, clipped or not, so nested areas each find their own answer in end_area.
  kit.layers().area_clipped.push_back(o.clip.has_value());
}

Rect end_area(Kit& kit) {
  bool clipped = kit.layers().area_clipped.back();
  kit.layers().area_clipped.pop_back();
  if (clipped) ImGui::PopClipRect();
  // Position, size and id are read before End, which makes the enclosing window current again.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  Rect r{from_im(w->Pos), {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
  kit.layers().last_ended_area = w->ID;
  ImGui::End();
  return r;
}

void open_popup(WidgetId id) {
  // Opening an id again could close the submenus above it, so an open one is left alone.
  if (!is_popup_open(id)) ImGui::OpenPopupEx(id);
}

void close_popup(WidgetId id) {
  int n = popup_index(id);
  // Cuts the stack down to n entries, so popups above go too: closing index 1 of 3 leaves only
  // index 0.
  if (n >= 0) ImGui::ClosePopupToLevel(n, true);
}

void toggle_popup(WidgetId id) {
  if (is_popup_open(id)) {
    close_popup(id);
  } else {
    ImGui::OpenPopupEx(id);
  }
}

bool is_popup_open(WidgetId id) {
  return popup_index(id) >= 0;
}

void close_popup_on_escape(WidgetId id) {
  ImGuiContext& g = *GImGui;
  if (g.OpenPopupStack.Size == 0 || g.OpenPopupStack.back().PopupId != id) return;
  // Key repeat is off, so holding Escape does not go on closing one level after another.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) close_popup(id);
}

void raise_below_popups() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* self = ImGui::GetCurrentWindow();
  if (g.OpenPopupStack.Size == 0) {
    ImGui::BringWindowToDisplayFront(self);
    return;
  }
  ImGuiWindow* lowest = nullptr;
  int lowest_index = -1;
  for (const ImGuiPopupData& p : g.OpenPopupStack) {
    // A popup that was opened but not yet begun has no window to compare with.
    if (!p.Window || p.Window == self) continue;
    const int i = ImGui::FindWindowDisplayIndex(p.Window);
    if (i >= 0 && (lowest_index < 0 || i < lowest_index)) {
      lowest_index = i;
      lowest = p.Window;
    }
  }
  // Display indices run back to front. With popups at 4 and 7 and this window at 5, it moves
  // behind the one at 4; at 3 it stays put.
  if (lowest && ImGui::FindWindowDisplayIndex(self) > lowest_index)
    ImGui::BringWindowToDisplayBehind(self, lowest);
}

bool any_popup_open() {
  return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

bool begin_popup_below(Kit&, WidgetId id, const Rect& anchor, float min_width) {
  // Leaves before the position is set, so a closed popup passes no placement on to the next window
  // begun.
  if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) return false;
  ImGui::SetNextWindowPos(ImVec2(anchor.min.x, anchor.max.y));
  if (min_width > 0)
    ImGui::SetNextWindowSizeConstraints(ImVec2(min_width, 0), ImVec2(FLT_MAX, FLT_MAX));
  return ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
}

void end_popup(Kit&) {
  ImGui::EndPopup();
}

ModalFrame begin_modal(Kit&, WidgetId id, bool open, const ModalOptions& o) {
  ImGuiContext& g = *GImGui;
  ModalFrame f;
  bool here = ImGui::IsPopupOpen(id, ImGuiPopupFlags_None);
  if (!open) {
    if (is_popup_open(id)) close_popup(id);
    return f;
  }
  // Opens at the level being built, replacing another popup there. It also brings back a modal
  // that left the stack while the caller still has `open` set.
  if (!here) ImGui::OpenPopupEx(id);
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  if (o.max_width > 0) {
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(o.max_width, FLT_MAX));
  }
  ImGuiWindowFlags flags = ImGuiWindowFlags_Modal | ImGuiWindowFlags_NoTitleBar |
                           ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
  // On false BeginPopupEx has already ended its window, so `visible` stays false and end_modal
  // must not follow.
  if (!ImGui::BeginPopupEx(id, flags)) return f;
  f.visible = true;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  f.rect = Rect{from_im(w->Pos), {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
  bool topmost = g.OpenPopupStack.Size > 0 && g.OpenPopupStack.back().PopupId == id;
  // The first frames of an auto-sized window have no real rectangle yet.
  bool settled =
      !w->Appearing && w->HiddenFramesCannotSkipItems == 0 && w->HiddenFramesCanSkipItems == 0;
  if (topmost && settled) {
    // Escape is tested first, so it is the one reported when both happen in one frame.
    if (o.close_on_escape && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
      f.request = CloseRequest::Escape;
    } else if (o.close_on_backdrop && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
               ImGui::IsMousePosValid() && !f.rect.contains(from_im(g.IO.MousePos))) {
      f.request = CloseRequest::Backdrop;
    }
  }
  return f;
}

void end_modal(Kit&) {
  ImGui::EndPopup();
}

}  // namespace velmora::kit

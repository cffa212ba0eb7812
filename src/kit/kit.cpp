#include "kit/kit.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/popup_shadows.hpp"

namespace velmora::kit {

Kit::Kit(FontDefinitions defs) : fonts_(std::move(defs)) {
  // The body style first: it becomes ImGui's default font.
  const ui::ThemeStyle& t = style_.values;
  for (const ui::TextStyle* s : {&t.body, &t.small, &t.button, &t.heading, &t.monospace}) {
    fonts_.require(family_of(s->family), s->size);
  }
  // Sizes the shared widgets draw with.
  fonts_.require(Family::MonoBold, 9.0f);
  fonts_.require(Family::MonoBold, 11.0f);
  fonts_.require(Family::Monospace, 10.0f);
  fonts_.require(Family::Lucide, 10.0f);
  fonts_.require(Family::Lucide, 11.0f);
  fonts_.require(Family::Lucide, 15.0f);
}

void Kit::begin_frame(KitFrameInput in) {
  frame_in_ = std::move(in);
  fonts_.begin_frame();
  layouts_.begin_frame();
  responses_.begin_frame();
  auto_counters_.clear();
  opened_urls_.clear();
  popups_at_begin_ = GImGui->OpenPopupStack.Size;
  row_focus_.begin_frame();
  if (!tooltips_.touched) tooltips_.hover_id = 0;
  tooltips_.touched = false;
}

void Kit::end_frame() {
  close_top_popup_on_escape();
  row_focus_.end_frame();
  request_frames_imgui_needs();
  shadow_toolkit_popups(*this);
}

void Kit::close_top_popup_on_escape() {
  // Keyboard navigation is off, so ImGui's menus, combos and context menus
  // ignore Escape. The popup on top closes unless the frame already closed
  // one (a popup that handles Escape itself) or it is a modal, whose owner
  // decides (begin_modal reports the request).
  ImGuiContext& g = *GImGui;
  const int open = g.OpenPopupStack.Size;
  if (open == 0 || open < popups_at_begin_) return;
  if (!ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) return;
  const ImGuiWindow* top = g.OpenPopupStack.back().Window;
  if (top && (top->Flags & ImGuiWindowFlags_Modal)) return;
  ImGui::ClosePopupToLevel(open - 1, true);
}

void Kit::request_frames_imgui_needs() {
  // ImGui 1.86 hides a popup, tooltip or new window for the frame it appears
  // in (it measures the content then) and fades a modal's backdrop in over
  // several frames. An event-driven loop would stop at the hidden or
  // half-dimmed frame until the pointer moved, so ask for the next one; once
  // everything shows in full, nothing is asked and the loop idles.
  ImGuiContext& g = *GImGui;
  for (const ImGuiWindow* w : g.Windows) {
    if (w->Active && w->Hidden && !(w->Flags & ImGuiWindowFlags_ChildWindow)) {
      request_repaint();
      return;
    }
  }
  if (g.DimBgRatio < 1.0f) {
    for (const ImGuiPopupData& p : g.OpenPopupStack) {
      if (p.Window && p.Window->Active && (p.Window->Flags & ImGuiWindowFlags_Modal)) {
        request_repaint();
        return;
      }
    }
  }
}

void Kit::apply_theme(ui::Theme theme, ui::Density density) {
  style_ = make_kit_style(theme, density);
  apply_theme_to_imgui(ImGui::GetStyle(), style_.values);
}

std::shared_ptr<const Galley> Kit::layout(const LayoutJob& job) {
  return layouts_.layout(job, fonts_, fonts_.generation());
}

double Kit::time() const {
  return ImGui::GetTime();
}

WidgetId Kit::auto_id() {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImGuiID seed = w->IDStack.back();
  int n = auto_counters_[seed]++;
  static const ImGuiID salt = ImHashStr("velmora.kit.auto");
  return ImHashData(&n, sizeof n, seed ^ salt);
}

void Kit::request_repaint_after(double seconds) {
  seconds = std::max(seconds, 0.0);
  if (!repaint_.after_s || seconds < *repaint_.after_s) repaint_.after_s = seconds;
}

Kit::Repaint Kit::take_repaint() {
  Repaint r = repaint_;
  repaint_ = {};
  return r;
}

void Kit::open_url(std::string_view url) {
  opened_urls_.emplace_back(url);
  if (frame_in_.open_url) frame_in_.open_url(url);
}

}  // namespace velmora::kit

#include "kit/kit.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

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
  if (!tooltips_.touched) tooltips_.hover_id = 0;
  tooltips_.touched = false;
}

void Kit::end_frame() {
  // Nothing is deferred to the end of the frame yet; kept so callers have
  // one place for it (tooltips and layers draw while they are declared).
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

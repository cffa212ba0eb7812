/*
 * Divides the window into horizontal bands and opens each band as a bare ImGui window.
 * layout_bands computes the rectangles, stacking from the top and from the bottom with the central
 * area in between. Every begin_band needs a matching end_band.
 */
#include "app_window/bands.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "kit/imgui_util.hpp"

namespace velmora::app::window {

BandLayout layout_bands(kit::Vec2 screen, bool rules_bar_shown) {
  const float w = std::max(screen.x, 0.0f);
  const float h = std::max(screen.y, 0.0f);
  BandLayout b;
  float y = 0;
  auto take_top = [&](float height) {
    kit::Rect r{{0, y}, {w, y + height}};
    y += height;
    return r;
  };
  b.top_bar = take_top(kTopBarHeight);
  b.toolbar = take_top(kToolbarHeight);
  b.tab_strip = take_top(kTabStripBandHeight);
  // In a window too short for the bars, the status bar is pushed below the top bands and past the
  // screen edge instead of covering them.
  float bottom = std::max(h, y + kStatusBarHeight);
  b.status_bar = {{0, bottom - kStatusBarHeight}, {w, bottom}};
  bottom -= kStatusBarHeight;
  if (rules_bar_shown) {
    b.rules_bar = kit::Rect{{0, bottom - kRulesBarHeight}, {w, bottom}};
    bottom -= kRulesBarHeight;
  }
  // Limiting the bottom to y keeps the central height from going negative.
  b.central = {{0, y}, {w, std::max(bottom, y)}};
  return b;
}

void begin_band(std::string_view id, const kit::Rect& rect, ui::Rgba fill, Margins m) {
  ImGui::SetNextWindowPos(kit::to_im(rect.min));
  // ImGui reads a size of 0 as auto-fit, so both sides stay at least 1.
  ImGui::SetNextWindowSize(ImVec2(std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  // The default minimum window size could enlarge a thin band.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, kit::to_im_vec4(fill));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_NoFocusOnAppearing;
  // Begin needs a null-terminated name, which a string_view does not guarantee.
  const std::string name(id);
  ImGui::Begin(name.c_str(), nullptr, flags);
  // Begin has already used these values; popping them now keeps them from windows opened inside
  // the band.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(4);
  // The margins: content starts inside them and is clipped to them.
  ImGui::SetCursorScreenPos(ImVec2(rect.min.x + m.left, rect.min.y + m.top));
  ImGui::PushClipRect(ImVec2(rect.min.x + m.left, rect.min.y + m.top),
                      ImVec2(rect.max.x - m.right, rect.max.y - m.bottom), true);
}

void end_band() {
  ImGui::PopClipRect();
  ImGui::End();
}

}  // namespace velmora::app::window

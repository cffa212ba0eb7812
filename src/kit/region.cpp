#include "kit/region.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"

namespace velmora::kit {

void begin_region(Kit& kit, WidgetId id, const Rect& rect, const RegionOptions& o) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  RegionState s;
  s.work_max = from_im(w->WorkRect.Max);
  s.content_max = from_im(w->ContentRegionRect.Max);
  s.options_clip = o.clip || o.invisible;
  s.disabled = o.disabled;
  kit.layers().regions.push_back(s);

  ImGui::PushID(static_cast<int>(id));
  if (o.invisible) {
    // An empty clip rectangle: every item is clipped, so nothing draws or reacts.
    ImGui::PushClipRect(to_im(rect.min), to_im(rect.min), false);
  } else if (o.clip) {
    ImGui::PushClipRect(to_im(rect.min), to_im(rect.max), true);
  }
  if (o.disabled) ImGui::BeginDisabled();
  // ImGui 1.86 has no per-group width: narrow the window's work and content
  // rectangles while the region is open.
  w->WorkRect.Max.x = rect.max.x;
  w->ContentRegionRect.Max.x = rect.max.x;
  w->ContentRegionRect.Max.y = rect.max.y;
  ImGui::SetCursorScreenPos(to_im(rect.min));
  ImGui::BeginGroup();
}

Vec2 end_region(Kit& kit) {
  ImGui::EndGroup();
  Vec2 used = from_im(ImGui::GetItemRectSize());
  RegionState s = kit.layers().regions.back();
  kit.layers().regions.pop_back();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->WorkRect.Max.x = s.work_max.x;
  w->ContentRegionRect.Max = to_im(s.content_max);
  if (s.disabled) ImGui::EndDisabled();
  if (s.options_clip) ImGui::PopClipRect();
  ImGui::PopID();
  return used;
}

}  // namespace velmora::kit

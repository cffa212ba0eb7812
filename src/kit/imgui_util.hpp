#pragma once
// Conversions between the kit's plain types and ImGui's. Main thread only
// where a context is involved.

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/geometry.hpp"
#include "style/color.hpp"

namespace velmora::kit {

inline ImVec2 to_im(Vec2 v) {
  return {v.x, v.y};
}
inline Vec2 from_im(ImVec2 v) {
  return {v.x, v.y};
}
inline ImRect to_im_rect(const Rect& r) {
  return {to_im(r.min), to_im(r.max)};
}
inline Rect from_im_rect(const ImRect& r) {
  return {from_im(r.Min), from_im(r.Max)};
}

// ImGui blends straight alpha; our colours are premultiplied.
inline ImU32 to_im_color(ui::Rgba c) {
  ui::Rgba s = ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}
inline ImVec4 to_im_vec4(ui::Rgba c) {
  ui::Rgba s = ui::to_straight(c);
  return {s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, s.a / 255.0f};
}

}  // namespace velmora::kit

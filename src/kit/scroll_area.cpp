#include "kit/scroll_area.hpp"

#include <algorithm>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"
#include "kit/kit.hpp"

namespace velmora::kit {

namespace {

// The handle keeps this far from the area's edges.
constexpr float kInset = 2.0f;

struct BarFrame {
  ImGuiWindow* window = nullptr;
  bool shown = false;
  bool hovered = false;
  bool held = false;
  float scroll = 0;  // this frame's scroll, after a drag
};

// The open areas, innermost last. Main thread only.
std::vector<BarFrame>& bar_frames() {
  static std::vector<BarFrame> frames;
  return frames;
}

ImRect track_of(const ImGuiWindow* w) {
  const ImRect& in = w->InnerRect;
  return ImRect(ImVec2(in.Max.x - kScrollBarStrip, in.Min.y + kInset),
                ImVec2(in.Max.x, std::max(in.Min.y + kInset, in.Max.y - kInset)));
}

// The bar takes the pointer before the content below it is laid out, so a
// row under the strip neither highlights nor takes the press.
void interact_bar(Kit& kit, BarFrame& f) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* w = f.window;
  const ImRect track = track_of(w);
  const float max = w->ScrollMax.y;
  if (max <= 0 || track.GetHeight() <= 0) return;
  const ImGuiID id = w->GetID("#kit_scroll_bar");
  ImGui::KeepAliveID(id);
  ImGui::ButtonBehavior(track, id, &f.hovered, &f.held, ImGuiButtonFlags_NoNavFocus);
  // The release's frame still moves the handle to where the pointer let go.
  const bool let_go =
      !f.held && g.ActiveIdPreviousFrame == id && g.IO.MouseReleased[0] && ImGui::IsMousePosValid();
  if (!f.held && !let_go) return;
  const float visible = w->InnerRect.GetHeight();
  const ScrollHandle h = scroll_handle(track.GetHeight(), visible, w->Scroll.y, max);
  const float pointer = g.IO.MousePos.y - track.Min.y;
  // (Clearing the active id on the release also raises the toolkit's
  // just-activated flag: only a press sets the grab point.)
  if (f.held && g.ActiveIdIsJustActivated) {
    // On the handle it moves with the pointer; beside it, it jumps there.
    const bool on_handle = pointer >= h.start && pointer <= h.start + h.length;
    g.ScrollbarClickDeltaToGrabCenter = on_handle ? pointer - h.start : h.length * 0.5f;
  }
  f.scroll = scroll_for_handle(pointer - g.ScrollbarClickDeltaToGrabCenter, track.GetHeight(),
                               h.length, max);
  if (f.scroll != w->Scroll.y) {
    ImGui::SetScrollY(w, f.scroll);
    kit.request_repaint();
  }
}

void paint_bar(const BarFrame& f) {
  ImGuiWindow* w = f.window;
  const ImRect track = track_of(w);
  if (track.GetHeight() <= 0) return;
  const ScrollHandle h =
      scroll_handle(track.GetHeight(), w->InnerRect.GetHeight(), f.scroll, w->ScrollMax.y);
  const bool active = f.hovered || f.held;
  const float x1 = track.Max.x - kInset;
  const float x0 = x1 - (active ? kScrollHandleActive : kScrollHandleRest);
  const float radius = (x1 - x0) * 0.5f;
  ImDrawList* dl = w->DrawList;
  if (active) {
    dl->AddRectFilled(ImVec2(x0, track.Min.y), ImVec2(x1, track.Max.y),
                      ImGui::GetColorU32(ImGuiCol_ScrollbarGrab, 0.35f), radius);
  }
  const ImGuiCol col = f.held      ? ImGuiCol_ScrollbarGrabActive
                       : f.hovered ? ImGuiCol_ScrollbarGrabHovered
                                   : ImGuiCol_ScrollbarGrab;
  dl->AddRectFilled(ImVec2(x0, track.Min.y + h.start), ImVec2(x1, track.Min.y + h.start + h.length),
                    ImGui::GetColorU32(col), radius);
}

}  // namespace

ScrollHandle scroll_handle(float track, float visible, float scroll, float max) {
  ScrollHandle h;
  if (!(track > 0)) return h;
  const float content = visible + std::max(max, 0.0f);
  if (!(max > 0) || !(content > 0)) {
    h.length = track;
    return h;
  }
  h.length = std::clamp(track * visible / content, std::min(kScrollHandleMinLength, track), track);
  h.start = (track - h.length) * std::clamp(scroll / max, 0.0f, 1.0f);
  return h;
}

float scroll_for_handle(float start, float track, float length, float max) {
  const float room = track - length;
  if (!(room > 0) || !(max > 0)) return 0.0f;
  return std::clamp(start / room, 0.0f, 1.0f) * max;
}

bool begin_scroll_area(Kit& kit, const char* str_id, Vec2 size, ScrollBarShown shown) {
  // The toolkit's own bar is never drawn: it would take the gutter.
  const bool open = ImGui::BeginChild(str_id, to_im(size), false, ImGuiWindowFlags_NoScrollbar);
  BarFrame f;
  f.window = ImGui::GetCurrentWindow();
  f.scroll = f.window->Scroll.y;
  f.shown = shown == ScrollBarShown::Always ||
            (shown == ScrollBarShown::WhenNeeded && f.window->ScrollMax.y > 0);
  if (open && f.shown) interact_bar(kit, f);
  bar_frames().push_back(f);
  return open;
}

Rect end_scroll_area(Kit&) {
  const BarFrame f = bar_frames().back();
  bar_frames().pop_back();
  if (f.shown && !f.window->SkipItems) paint_bar(f);
  const Rect visible{from_im(f.window->Pos),
                     {f.window->Pos.x + f.window->Size.x, f.window->Pos.y + f.window->Size.y}};
  ImGui::EndChild();
  return visible;
}

}  // namespace velmora::kit

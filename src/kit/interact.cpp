/*
 * Turns a rectangle and an id into a response by running ImGui's item and button logic, then
 * stores the result in the kit. Drag and double-press state is tracked per id across frames, which
 * lets starts, stops and releases be told apart. Layout-driven widgets reserve space first and
 * then take the same path, while hover areas skip the item machinery and only test the pointer.
 */
#include "kit/interact.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"

namespace velmora::kit {

namespace {

ImRect to_imrect(const Rect& r) {
  return ImRect(to_im(r.min), to_im(r.max));
}

bool pointer_over(const Rect& r) {
  ImGuiContext& g = *GImGui;
  if (!ImGui::IsMousePosValid()) return false;
  if (!ImGui::IsMouseHoveringRect(to_im(r.min), to_im(r.max), true)) return false;
  // Hovered window is this one (or a child of it), and no popup or modal blocks it.
  return g.HoveredWindow && g.HoveredWindow->RootWindow == g.CurrentWindow->RootWindow &&
         ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
}

}  // namespace

Response interact(Kit& kit, WidgetId id, const Rect& rect, Sense sense, bool enabled) {
  ImGuiContext& g = *GImGui;
  Response r;
  r.id = id;
  r.rect = rect;
  r.enabled = enabled && !(g.CurrentItemFlags & ImGuiItemFlags_Disabled);
  ImRect bb = to_imrect(rect);
  // False when the rectangle is clipped away; the area then reports no reaction, but a response is
  // still stored.
  bool visible = ImGui::ItemAdd(bb, id);
  // ImGui 1.86 drops an active id that nothing keeps alive each frame, and
  // ItemAdd alone does not: without this a held area lets go after a frame.
  ImGui::KeepAliveID(id);
  r.contains_pointer = visible && pointer_over(rect);
  if (!visible || !r.enabled) {
    kit.responses().store(r);
    return r;
  }
  if (!senses_click(sense) && !senses_drag(sense)) {
    r.hovered = ImGui::ItemHoverable(bb, id);
    kit.responses().store(r);
    return r;
  }

  ImGuiButtonFlags flags = ImGuiButtonFlags_MouseButtonLeft;
  if (senses_click(sense))
    flags |= ImGuiButtonFlags_MouseButtonRight | ImGuiButtonFlags_MouseButtonMiddle;
  // Read before ButtonBehavior, which clears the active id on release. Without it, letting go of
  // the right button would look like button 0 and count as a primary click.
  int held_button = g.ActiveId == id ? g.ActiveIdMouseButton : -1;
  bool hovered = false, held = false;
  bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held, flags);
  bool just_pressed = g.ActiveId == id && g.ActiveIdIsJustActivated;
  int button = held_button >= 0 ? held_button : (g.ActiveId == id ? g.ActiveIdMouseButton : 0);
  r.hovered = hovered;
  r.held = held;

  ResponseMemory::Track& t = kit.responses().track(id);
  bool was_dragging = t.dragging;
  if (senses_drag(sense)) {
    // The threshold matters only for starting: once under way, a drag lasts while the left button
    // is held, even if the pointer returns to its origin.
    bool dragging = held && button == 0 && (was_dragging || ImGui::IsMouseDragPastThreshold(0));
    r.drag_started = dragging && !was_dragging;
    r.dragged = dragging;
    r.drag_stopped = was_dragging && !dragging;
    // The release's frame carries the last move of the drag too.
    if (dragging || r.drag_stopped) r.drag_delta = from_im(g.IO.MouseDelta);
    t.dragging = dragging;
  }
  // ImGui flags a double click on the second press, so the release is reported separately through
  // the remembered flag.
  if (just_pressed && button == 0 && g.IO.MouseDoubleClicked[0]) {
    r.double_clicked = true;
    t.double_pressed = true;
  }
  if (pressed) {
    if (button == 0) {
      // A release that ends a drag is not also a click.
      r.clicked = !(senses_drag(sense) && was_dragging) && senses_click(sense);
      r.double_click_released = t.double_pressed;
      t.double_pressed = false;
    } else if (button == 1) {
      r.secondary_clicked = true;
    } else if (button == 2) {
      r.middle_clicked = true;
    }
  }
  // Releasing outside the area gives no press, so the flag is dropped here before it can leak into
  // a later single click.
  if (!held) t.double_pressed = false;
  kit.responses().store(r);
  return r;
}

Response allocate(Kit& kit, Vec2 size, Sense sense, WidgetId id, bool enabled) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (id == 0) id = kit.auto_id();
  // The position must be taken before ItemSize moves the cursor on.
  Vec2 pos = from_im(w->DC.CursorPos);
  ImGui::ItemSize(ImVec2(size.x, size.y));
  return interact(kit, id, Rect::from_size(pos, size), sense, enabled);
}

Response register_hover_area(Kit& kit, WidgetId id, const Rect& rect) {
  Response r;
  r.id = id;
  r.rect = rect.intersect(current_clip_rect());
  // An area clipped to nothing is rejected before the pointer test.
  r.contains_pointer = r.rect.is_positive() && pointer_over(r.rect);
  r.hovered = r.contains_pointer;
  kit.responses().store(r);
  return r;
}

Rect available_rect() {
  ImVec2 pos = ImGui::GetCursorScreenPos();
  ImVec2 avail = ImGui::GetContentRegionAvail();
  return Rect::from_size(from_im(pos), {avail.x, avail.y});
}

Rect current_clip_rect() {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  return {from_im(w->ClipRect.Min), from_im(w->ClipRect.Max)};
}

void set_pointing_hand_cursor() {
  ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

}  // namespace velmora::kit

// Resize handles: each resizable column whose right edge showed in a region
// gets a vertical line there that can be dragged, and a double click on it
// auto-sizes the column at the next show. Widths also grow here to the
// widest content their cells placed.

// ImVec2 arithmetic from imgui_internal.h (inline operators only; no ABI effect).
#define IMGUI_DEFINE_MATH_OPERATORS
#include <algorithm>
#include <cmath>

#include "kit/imgui_util.hpp"
#include "vl_table/columns.hpp"
#include "vl_table/table_frame.hpp"

namespace vl_table {

using velmora::kit::from_im_rect;
using velmora::kit::to_im;
using velmora::kit::to_im_rect;
using velmora::ui::Rect;

namespace {

// Half the width of a handle's interactive strip.
constexpr float kHandleGrabRadius = 4.0f;

bool any_mouse_down(const ImGuiIO& io) {
  return std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool d) { return d; });
}

bool any_mouse_clicked(const ImGuiIO& io) {
  return std::any_of(std::begin(io.MouseClicked), std::end(io.MouseClicked),
                     [](bool d) { return d; });
}

}  // namespace

void TableFrame::claim_resize_handles() {
  if (!handles_interactive) return;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ClipScope scope(w->InnerClipRect);
  for (const auto& [id, h] : temp_.handles) {
    if (h.rect) ImGui::ItemHoverable(to_im_rect(*h.rect), fold_id(id));
  }
}

void TableFrame::finish_column_resize(Region& table_region) {
  const std::span<const TableColumn> cols = cols_;
  const ImRect& clip = table_region.clip_rect();
  const float bottom = clip.Max.y;
  const bool interactive = handles_interactive && !table_region.disabled();
  const ImGuiIO& io = ImGui::GetIO();
  std::map<Id, HandleTemp> seen;

  for (const auto& [c, rec] : resize_handles) {
    if (c >= cols.size() || !cols[c].resizable) continue;
    const TableColumn& col = cols[c];
    const Id cid = column_identity(col, c);
    const auto measured = measured_widths.find(c);
    const float used =
        clamp_width(measured != measured_widths.end() ? measured->second : 0.0f, col);
    float& stored = state_.col_widths.try_emplace(cid, col.width).first->second;
    const float old = stored;
    if (table_region.sizing_pass() || col.auto_size_this_frame) {
      stored = used;
    } else {
      stored = std::isnan(stored) ? used : std::max(stored, used);
    }
    float x = col_x[c + 1] - rec.offset_x + (stored - old);

    const Id hid = derive_id(table_id_, Salt::Handle, cid);
    HandleTemp h;
    if (auto it = temp_.handles.find(hid); it != temp_.handles.end()) h = it->second;
    ImGuiCol stroke = ImGuiCol_Separator;
    if (interactive) {
      const ImRect rect = to_im_rect(Rect{{x - kHandleGrabRadius, rec.top - kHandleGrabRadius},
                                          {x + kHandleGrabRadius, bottom + kHandleGrabRadius}});
      const ImGuiID iid = fold_id(hid);
      bool hovered = false, held = false, pressed = false;
      // 1.86's ItemAdd does not keep an active id alive; a drag that leaves
      // the window would otherwise lose it.
      ImGui::KeepAliveID(iid);
      if (ImGui::ItemAdd(rect, iid))
        pressed =
            ImGui::ButtonBehavior(rect, iid, &hovered, &held, ImGuiButtonFlags_PressedOnClick);
      if (held && !h.drag_start && ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left))
        h.drag_start = std::make_pair(stored, x);
      // A move that comes in the release's frame still counts: the width is
      // where the pointer let go.
      const bool released = !held && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
      if ((held || released) && h.drag_start && ImGui::IsMousePosValid()) {
        auto [w0, x0] = *h.drag_start;
        float next = clamp_width(w0 + io.MousePos.x - x0, col);
        x += next - stored;
        stored = next;
      }
      h.drag_ended = released && h.drag_start.has_value();
      if (!held) h.drag_start.reset();
      h.pressed_or_held = pressed || held;
      const bool hover_resize = hovered && !any_mouse_down(io) && !any_mouse_clicked(io);
      if (hover_resize || h.drag_start) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
      if (h.drag_start) {
        stroke = ImGuiCol_SeparatorActive;
      } else if (hover_resize) {
        stroke = ImGuiCol_SeparatorHovered;
      }
      h.rect = from_im_rect(rect);
    } else {
      h = HandleTemp{};
    }
    h.column = c;
    seen.emplace(hid, h);
    // Centred on a pixel column so the 1-point line stays sharp.
    const float px = std::floor(x) + 0.5f;
    table_region.painter()->AddLine(to_im(Vec2{px, rec.top}), to_im(Vec2{px, bottom}),
                                    ImGui::GetColorU32(stroke), 1.0f);
  }
  temp_.handles = std::move(seen);
}

}  // namespace vl_table

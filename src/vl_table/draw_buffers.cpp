#include "vl_table/draw_buffers.hpp"

#include <cstring>

#include <imgui_internal.h>

namespace vl_table {

namespace {

// Child windows are named "<parent>/<name>_<id>".
bool is_table_scroll_area(const ImGuiWindow& w) {
  if (!(w.Flags & ImGuiWindowFlags_ChildWindow)) return false;
  const char* slash = std::strrchr(w.Name, '/');
  const std::size_t n = std::strlen(kScrollAreaName);
  return slash && std::strncmp(slash + 1, kScrollAreaName, n) == 0 && slash[1 + n] == '_';
}

// `to` gets `from`'s buffers with `to`'s contents; `from` gets `to`'s old
// buffers (contents irrelevant). Resizing never shrinks an ImVector.
template <typename T>
void exchange_keeping(ImVector<T>& to, ImVector<T>& from) {
  from.resize(to.Size);
  if (to.Size > 0) std::memcpy(from.Data, to.Data, static_cast<std::size_t>(to.Size) * sizeof(T));
  to.swap(from);
}

}  // namespace

void adopt_idle_draw_buffers(ImGuiWindow& area) {
  // An area drawn last frame keeps what it has: it took what it needs, and
  // taking from an area that begins later this frame (the other pane of a
  // split view) would only make that one grow, frame after frame.
  if (area.WasActive) return;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* donor = nullptr;
  int best = area.DrawList->VtxBuffer.Capacity;
  for (ImGuiWindow* w : g.Windows) {
    // Begun this frame: its buffers hold what is being drawn.
    if (w == &area || w->LastFrameActive == g.FrameCount) continue;
    if (w->DrawList->VtxBuffer.Capacity <= best || !is_table_scroll_area(*w)) continue;
    donor = w;
    best = w->DrawList->VtxBuffer.Capacity;
  }
  if (!donor) return;
  ImDrawList& to = *area.DrawList;
  ImDrawList& from = *donor->DrawList;
  // The write pointers need no care: every write sets them by reserving first.
  exchange_keeping(to.CmdBuffer, from.CmdBuffer);
  exchange_keeping(to.IdxBuffer, from.IdxBuffer);
  exchange_keeping(to.VtxBuffer, from.VtxBuffer);
}

}  // namespace vl_table

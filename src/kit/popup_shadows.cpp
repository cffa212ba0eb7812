/*
 * Walks ImGui's windows after they are drawn and slips a shadow beneath each visible popup,
 * tooltip and modal. Each shadow is painted into a temporary draw list, whose vertices, indices
 * and commands are then spliced in ahead of the window's own. The window's existing offsets are
 * adjusted first, so its commands still find their data.
 */
#include "kit/popup_shadows.hpp"

#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/kit.hpp"
#include "kit/popup_frame.hpp"

namespace velmora::kit {

namespace {

// Puts the draws of `front` before everything already in `dl`, so they lie
// under the window's fill. The moved draws keep their indices: without the
// renderer's vertex offsets the window's own indices are shifted instead.
void prepend_draws(ImDrawList* dl, ImDrawList& front) {
  // Drops an empty trailing command, so it is not spliced in.
  front._PopUnusedDrawCmd();
  const int nv = front.VtxBuffer.Size;
  const int ni = front.IdxBuffer.Size;
  if (nv == 0 || ni == 0) return;
  const bool vtx_offsets = (dl->Flags & ImDrawListFlags_AllowVtxOffset) != 0;
  if (vtx_offsets) {
    // Indices count from their command's VtxOffset: with 100 vertices in front, offset 0 becomes
    // 100 and index 5 still reaches its vertex, now at 105.
    for (ImDrawCmd& c : dl->CmdBuffer)
      c.VtxOffset += static_cast<unsigned>(nv);
    dl->_CmdHeader.VtxOffset += static_cast<unsigned>(nv);
  } else {
    // Shifted 16-bit indices would wrap at 65536 vertices. The window then goes without a shadow,
    // and nothing has been changed yet.
    if (sizeof(ImDrawIdx) == 2 && dl->VtxBuffer.Size + nv >= (1 << 16)) return;
    for (ImDrawIdx& i : dl->IdxBuffer)
      i = static_cast<ImDrawIdx>(i + nv);
    dl->_VtxCurrentIdx += static_cast<unsigned>(nv);
  }
  for (ImDrawCmd& c : dl->CmdBuffer)
    c.IdxOffset += static_cast<unsigned>(ni);

  auto splice = [](auto& into, const auto& head) {
    const int old = into.Size;
    into.resize(old + head.Size);
    // The old and new ranges overlap, hence memmove.
    std::memmove(into.Data + head.Size, into.Data, sizeof(*into.Data) * old);
    std::memcpy(into.Data, head.Data, sizeof(*into.Data) * head.Size);
  };
  splice(dl->VtxBuffer, front.VtxBuffer);
  splice(dl->IdxBuffer, front.IdxBuffer);
  splice(dl->CmdBuffer, front.CmdBuffer);
  // The resize may have moved the buffers, so the write pointers are set again to their ends.
  dl->_VtxWritePtr = dl->VtxBuffer.Data + dl->VtxBuffer.Size;
  dl->_IdxWritePtr = dl->IdxBuffer.Data + dl->IdxBuffer.Size;
}

bool shadowed(const ImGuiWindow& w) {
  constexpr ImGuiWindowFlags kinds = ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip;
  return (w.Flags & kinds) != 0 && w.Active && !w.Hidden && w.DrawList != nullptr;
}

}  // namespace

void shadow_toolkit_popups(const Kit& kit) {
  ImGuiContext& g = *GImGui;
  const ui::ThemeStyle& t = kit.style().values;
  for (ImGuiWindow* w : g.Windows) {
    if (!shadowed(*w)) continue;
    const ui::Shadow& shadow =
        (w->Flags & ImGuiWindowFlags_Modal) ? t.window_shadow : t.popup_shadow;
    const Rect r{{w->Pos.x, w->Pos.y}, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
    ImDrawList front(ImGui::GetDrawListSharedData());
    front._ResetForNewFrame();
    // Set after the reset, which puts back the shared default flags.
    front.Flags = w->DrawList->Flags;
    // Filled shapes sample a white pixel of the font atlas, so its texture must be bound.
    front.PushTextureID(g.IO.Fonts->TexID);
    front.PushClipRectFullScreen();
    paint_shadow(&front, r, w->WindowRounding, shadow);
    prepend_draws(w->DrawList, front);
  }
}

}  // namespace velmora::kit

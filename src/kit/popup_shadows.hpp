#pragma once
// Drop shadows under the toolkit's own popup windows: menus, context menus,
// combo lists, tooltips and modals. ImGui 1.86 draws none and paints a
// window's fill inside Begin, so the shadow is put at the front of the
// window's draw list once the frame's drawing is done. The kit's popup areas
// paint their own (see popup_frame) and are no toolkit popups, so no window
// gets two. Main thread only.

struct ImDrawList;

namespace velmora::kit {

class Kit;

// Shadows every popup, tooltip and modal window shown this frame: the style's
// popup shadow (window shadow for modals). Call after the frame's last draw,
// before ImGui::Render.
void shadow_toolkit_popups(const Kit& kit);

}  // namespace velmora::kit

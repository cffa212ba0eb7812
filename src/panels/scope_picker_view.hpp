#pragma once
// The find face's column scope button and its popup: "Select all",
// "Select none" and a checked list of the visible columns. Main thread.

#include "engine/tab_document.hpp"
#include "panels/panel_draw.hpp"

namespace velmora::ui {

// The width the button takes for `tab`'s scope label.
float search_scope_button_width(kit::DrawContext& dc, const engine::TabDocument& tab);

// Draws the button at `rect` (and the popup while open); true when the scope changed.
bool search_scope_popup(kit::DrawContext& dc, const Rect& rect, engine::TabDocument& tab);

}  // namespace velmora::ui

#pragma once
// The bodies of the rules toolbar's two menus. Group by lists every column
// and builds the tab's nesting levels; Order by lists the displayed columns
// and edits the sort keys. Both act on the active tab, set its column hint
// for the hovered row and raise view_changed on every edit. Main thread,
// inside the open menu popup.

#include "app_model/app_state.hpp"
#include "kit/draw_context.hpp"

namespace velmora::ui {

void group_by_menu(kit::DrawContext& dc, app::AppState& app);
void order_by_menu(kit::DrawContext& dc, app::AppState& app);

}  // namespace velmora::ui

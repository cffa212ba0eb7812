#pragma once
// The rules and search row: its host (which tab, the two lines) and its
// three faces, Find, Go to and Rules. Main thread, inside the row's window.

#include "app_model/app_state.hpp"
#include "app_model/ui_action.hpp"
#include "panels/panel_draw.hpp"

namespace velmora::ui {

// Picks the active tab (and the other pane's in split view), draws the row
// in `row` and returns the rules bar's deferred action (None otherwise).
app::UiAction search_bar_host(kit::DrawContext& dc, app::AppState& app, const Rect& row);

// The row's content for `tab`; `other` is the other pane's tab in split view
// and `tab_is_left` tells which pane `tab` is in.
app::UiAction search_bar(kit::DrawContext& dc, const Rect& row, engine::TabDocument& tab,
                         engine::TabDocument* other, bool tab_is_left);

}  // namespace velmora::ui

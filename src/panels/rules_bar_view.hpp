#pragma once
// The rules face of the rules and search row: the "RULES" caption, the bar
// of group, sort and filter pills with drag and drop, the "+ Filter" chip,
// the overflow arrows and the close button. Main thread, inside the row's window.

#include "ui_action/ui_action.hpp"
#include "engine/tab_document.hpp"
#include "panel_logic/rules_bar.hpp"
#include "panels/panel_draw.hpp"

namespace velmora::ui {

// Draws the bar for `tab` in `bar` and applies what the user did to its rules;
// OpenFilterEditor or EditFilter(i) go into `action`.
void rules_bar(kit::DrawContext& dc, const Rect& bar, engine::TabDocument& tab,
               app::UiAction& action);

// The caption, the bar and the close button over the whole row (after the
// row's 8-point start). The close button clears show_rules on `tab` and on
// `other` (the other pane's tab in split view).
void rules_row(kit::DrawContext& dc, const Rect& row, engine::TabDocument& tab,
               engine::TabDocument* other, app::UiAction& action);

}  // namespace velmora::ui

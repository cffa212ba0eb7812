#pragma once
// The selection aggregates of the status bar: the group button with its
// switcher popup, one slot per function (header, value; a click on a value
// copies it), the scroll arrows when they do not fit, and the function
// picker of a slot. Main thread, inside the status bar's window.

#include <vector>

#include "agg/agg_fn.hpp"
#include "app_model/ui_action.hpp"
#include "engine/tab_document.hpp"
#include "panels/panel_draw.hpp"

namespace velmora::ui {

// Draws the section in `region` (the rest of the bar's left part) for `tab`.
// A switcher choice that leaves a custom set puts PushRecentAggSet in `slot`.
void status_aggregates(kit::DrawContext& dc, const Rect& region, engine::TabDocument& tab,
                       const std::vector<std::vector<agg::AggFn>>& recent_agg_sets,
                       app::UiAction& slot);

// One full-width row of the switcher and the picker; true when clicked.
Response agg_switcher_row(kit::DrawContext& dc, std::string_view id_text, std::string_view label,
                          bool selected);

}  // namespace velmora::ui

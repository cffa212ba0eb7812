#pragma once
// The rules toolbar at the right end of the toolbar row: Filter, Group by
// and Order by, a separator, then "Show Column Rules", "Go to row" and
// "Find". Disabled placeholders while no tab is open. The enabled Filter
// button records where the filter panel hangs. Main thread, inside the
// toolbar row's layout.

#include "app_model/app_state.hpp"
#include "kit/draw_context.hpp"
#include "toolbar_logic/toolbar_host.hpp"

namespace velmora::ui {

void rules_toolbar_host(kit::DrawContext& dc, app::AppState& app, ToolbarAnchors& anchors);

}  // namespace velmora::ui

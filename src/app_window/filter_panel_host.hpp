#pragma once
// Hosts the filter editor as a drop-down under the toolbar band, where the
// rules bar's "+ Filter" chip and a filter pill open it. A press outside the
// panel (with no choice list of its own open) or Escape closes it. Main thread.

#include "app_model/app_state.hpp"
#include "kit/draw_context.hpp"

namespace velmora::app::window {

void host_filter_panel(kit::DrawContext& dc, AppState& app, const kit::Rect& toolbar);

}  // namespace velmora::app::window

#pragma once
// The tab strip on screen: one tab per open file in list order, then "+".
// Draws, gathers the frame's clicks into the strip's outcome and applies it
// through the tab operations after the "+" button. Main thread.

#include "app_model/app_state.hpp"
#include "app_window/shell_requests.hpp"
#include "kit/draw_context.hpp"

namespace velmora::app::window {

void draw_tab_strip(kit::DrawContext& dc, AppState& app, const kit::Rect& strip,
                    ShellRequests& requests);

}  // namespace velmora::app::window

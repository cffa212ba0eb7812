#pragma once
// The central area: the empty-state prompt without tabs, the active tab's
// grid pane in single view, or two panes with a draggable divider and the
// focus strip in split view. Returns the banner button pressed in a pane.
// Main thread.

#include <cstdint>

#include "app_model/app_state.hpp"
#include "app_model/frame_update.hpp"
#include "app_window/shell_requests.hpp"
#include "kit/draw_context.hpp"

namespace vl_table {
class TableMemory;
}

namespace velmora::app::window {

struct CentralOutcome {
  BannerRequest banner;
  std::uint64_t rows_drawn = 0;  // body rows the panes drew (for the frame trace)
};

CentralOutcome draw_central_area(kit::DrawContext& dc, AppState& app, vl_table::TableMemory& tables,
                                 const kit::Rect& area, bool overlay_open, ShellRequests& requests);

// The prompt shown while no file is open.
void draw_empty_state(kit::DrawContext& dc, const kit::Rect& area, ShellRequests& requests);

}  // namespace velmora::app::window

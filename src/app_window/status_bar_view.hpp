#pragma once
// The status bar on screen: at the left the active tab's rows and columns,
// its load state, the typing and dropped-rule notices and the type chip; at
// the right the update notice, the file format, encoding, delimiter and the
// table-text zoom. Returns the bar's UiAction. Main thread.

#include <optional>
#include <string>

#include "app_model/app_state.hpp"
#include "app_model/frame_update_indicator.hpp"
#include "app_model/ui_action.hpp"
#include "kit/draw_context.hpp"

namespace velmora::app::window {

struct StatusBarInputs {
  const UpdateIndicator& indicator;
  // A short-lived message of the window layer (a refused copy), shown at the
  // left after the chips.
  const std::optional<std::string>& notice;
};

UiAction draw_status_bar(kit::DrawContext& dc, AppState& app, const kit::Rect& bar,
                         const StatusBarInputs& in);

}  // namespace velmora::app::window

#pragma once
// The two modal dialogs of a loading tab: the parse-error dialog (its
// choices go to the paused load worker) and the ragged-row notice (its row
// links jump to the row). Shown by the pane; main thread only.

#include <optional>

#include "engine/tab_document.hpp"
#include "kit/draw_context.hpp"

namespace velmora::grid {

// Shows the dialog while the tab's load waits for a decision and carries out
// the one the user makes.
void show_parse_error_dialog(kit::DrawContext& dc, engine::TabDocument& tab);

// Shows the notice while it is pending; returns the new "Don't show this
// again" value when the user toggled it.
std::optional<bool> show_ragged_notice(kit::DrawContext& dc, engine::TabDocument& tab,
                                       bool hide_ragged_row_notice);

}  // namespace velmora::grid

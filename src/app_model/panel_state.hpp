#pragma once
// The state of the filter editor and the licences window, kept in the
// application record. Here they are only created with their start values;
// the panels own every later change. Plain values, main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panel_logic/filter_panel_state.hpp"
#include "toolbar_logic/licence_notices.hpp"

namespace velmora::app {

// The filter editor's records live with its logic in the panel library.
using FilterEditRow = ui::FilterEditRow;
using FilterPanelMode = ui::FilterPanelMode;
using FilterPanelState = ui::FilterPanelState;

// The licences window: open flag, licence filter and opened entry.
using LicencesWindowState = ui::LicencesWindowState;

}  // namespace velmora::app

#pragma once
// One grid pane on screen: the on-disk banner, the reshape banner, the
// load-state placeholder or the table, the group-figures request, and the two
// load dialogs (parse error, ragged rows). The shell calls show_tab_grid once
// per frame per pane and acts on what it returns. Main thread only.

#include <cstdint>
#include <optional>

#include "engine/tab_document.hpp"
#include "grid_pane/pane_logic.hpp"
#include "kit/draw_context.hpp"
#include "kit/geometry.hpp"
#include "style/style.hpp"

namespace vl_table {
class TableMemory;
}

namespace velmora::grid {

// The display settings of a pane, rebuilt by the shell every frame from the
// preferences. The palette is the DrawContext's.
struct GridDisplayPrefs {
  float auto_wrap_aspect = 8.0f;
  float fit_wrap_aspect = 1.0f;
  float cell_font_scale = 1.0f;
  ui::Density density = ui::Density::Compact;
  bool auto_wrap = true;
  bool compact_numbers = false;
  bool hide_ragged_row_notice = false;
};

// What one pane did this frame, for the caller to carry out.
struct PaneOutcome {
  // The on-disk banner's button: Reload reopens the file, Dismiss clears the banner.
  BannerAction banner = BannerAction::None;
  // The new "Don't show this again" value when the user toggled it this frame.
  std::optional<bool> hide_ragged_row_notice;
  // The cell menu's "Copy": copy the tab's selection as the copy shortcut does.
  bool copy_requested = false;
  // Body rows the table drew this frame (for the frame trace).
  std::uint64_t rows_drawn = 0;
};

// Draws `tab` into `area` (screen points) of the current ImGui window.
// `tables` is the application's one table memory (built once over the
// runner's persisted widget memory); it keeps column widths and scroll state
// per table, keyed by the tab id, so two panes never share them.
PaneOutcome show_tab_grid(kit::DrawContext& dc, vl_table::TableMemory& tables,
                          engine::TabDocument& tab, const kit::Rect& area,
                          const GridDisplayPrefs& prefs);

}  // namespace velmora::grid

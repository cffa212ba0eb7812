#pragma once
// One frame of a tab's table: widths, heights, commands and scrolling, the
// table widget's show through the grid's delegate, and what is read back and
// painted over it afterwards. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/tab_document.hpp"
#include "grid_model/auto_widths.hpp"
#include "grid_pane/pane_logic.hpp"
#include "grid_state/layout_cache.hpp"
#include "grid_view/tab_grid.hpp"
#include "kit/draw_context.hpp"
#include "vl_table/memory.hpp"
#include "vl_table/region.hpp"

namespace velmora::grid {

struct GridFrameResult {
  std::uint64_t rows_drawn = 0;
  bool copy_requested = false;  // the cell menu's "Copy"
};

// Draws the table of `tab` filling `region` (a region of the current window).
GridFrameResult show_grid_table(kit::DrawContext& dc, vl_table::TableMemory& tables,
                                engine::TabDocument& tab, vl_table::Region& region,
                                const GridDisplayPrefs& prefs, const PaneTableInputs& inputs);

// The table widget's identity of a data column's width ("vl_col_w", column).
vl_table::Id column_width_id(std::uint64_t column);

// Brings the widget's stored widths in line with the grid's before a show.
// The stored widths are dropped: a column without one takes the width the
// grid gives it in the configuration, so the show starts from the grid's
// widths, and the state holds only what the show itself records (the columns
// it drew). Setting every column's entry instead costs the column count in
// every frame.
void reset_table_state_widths(vl_table::TableState& state);
// The same for the state kept under `table_id`.
void reset_table_state_widths(vl_table::TableMemory& tables, vl_table::Id table_id);

// The widget's columns for a show of `layout`: the gutter, then one per
// visible column. The set the widget kept from its last show is handed back
// while it was built from this very layout (its tag is the layout's serial),
// so a frame that changes nothing builds no list of the column count; a new
// list is built in the memory of the one it replaces, or of `spare` (a
// std::vector<vl_table::TableColumn> a job touched) when that holds more.
std::shared_ptr<const vl_table::ColumnSet> widget_columns(vl_table::TableMemory& tables,
                                                          vl_table::Id table_id,
                                                          const ColumnLayout& layout,
                                                          std::span<const std::size_t> visible,
                                                          float gutter_width, float min_width,
                                                          std::shared_ptr<void>* spare = nullptr);

}  // namespace velmora::grid

#pragma once
// What the items of the column header menu and the cell menu do to the tab's
// view rules and grid state. Every item also closes its menu; that is the
// drawing code's part. Main thread.

#include <cstddef>

#include "grid_state/grid_state.hpp"
#include "view/view_spec.hpp"

namespace velmora::grid {

// "Sort ascending" / "Sort descending": the sort becomes this one key alone
// and the view is recomputed.
void sort_by_single_key(view::ViewSpec& view, GridState& grid, std::size_t column,
                        view::SortDir dir);

// "Hide column": the column drops out of the visible order from the next
// frame on (nothing to recompute). A column past the visibility list is left.
void hide_column(view::ViewSpec& view, std::size_t column);

// "Select All" / "Deselect": posted for the grid's next frame, replacing any
// command already waiting.
void post_nav_command(GridState& grid, NavCode code);

}  // namespace velmora::grid

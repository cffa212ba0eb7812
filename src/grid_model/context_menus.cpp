/*
 * Applies menu choices as small edits to the view rules and the grid state.
 */
#include "grid_model/context_menus.hpp"

namespace velmora::grid {

void sort_by_single_key(view::ViewSpec& view, GridState& grid, std::size_t column,
                        view::SortDir dir) {
  view.sorts.assign(1, view::SortKey{column, dir, true});
  grid.view_changed = true;
}

void hide_column(view::ViewSpec& view, std::size_t column) {
  if (column < view.col_visible.size()) view.col_visible[column] = false;
}

void post_nav_command(GridState& grid, NavCode code) {
  // The whole command is reset first, so no field of a waiting one survives.
  grid.nav_command = NavCommand{};
  grid.nav_command.code = code;
}

}  // namespace velmora::grid

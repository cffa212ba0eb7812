// The search bar's opening and closing, the grid's Escape cascade and go-to.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app_model/shortcuts.hpp"
#include "app_model/tabs.hpp"
#include "panel_logic/search_bar_logic.hpp"
#include "search/goto_input.hpp"
#include "view/column_settings.hpp"

namespace velmora::app {

namespace {

// Both pane indices name tabs (split view relies on them differing).
bool both_panes_valid(const AppState& app) {
  // Both indices are checked against the tab count before either is used, so the callers can index
  // app.tabs directly once this returns true.
  const auto n = app.tabs.size();
  return app.split.panes[0] < n && app.split.panes[1] < n;
}

// Changes the given tab alone; in split view open_search_bar hides the other pane's rules bar
// itself.
void open_on(engine::TabDocument& tab, grid::SearchMode mode) {
  tab.grid.search.open = true;
  tab.grid.search.focus_request = true;
  tab.grid.search.mode = mode;
  tab.show_rules = false;
}

void close_on(engine::TabDocument& tab) {
  tab.grid.search.open = false;
  tab.show_rules = false;
}

}  // namespace

void open_search_bar(AppState& app, grid::SearchMode mode) {
  if (app.split.is_split) {
    if (both_panes_valid(app)) {
      auto& focused = app.tabs[app.split.panes[app.split.focused == 1 ? 1 : 0]];
      open_on(focused, mode);
      app.tabs[app.split.panes[0]].show_rules = false;
      app.tabs[app.split.panes[1]].show_rules = false;
    } else if (auto* tab = active_tab(app)) {
      // A pane index is out of range here, so the clamped active tab is used instead; without tabs
      // nothing happens.
      open_on(*tab, mode);
    }
    return;
  }
  if (app.split.panes[0] < app.tabs.size()) open_on(app.tabs[app.split.panes[0]], mode);
}

void close_search_bar(AppState& app) {
  if (app.split.is_split) {
    if (both_panes_valid(app)) {
      close_on(app.tabs[app.split.panes[0]]);
      close_on(app.tabs[app.split.panes[1]]);
    } else if (auto* tab = active_tab(app)) {
      close_on(*tab);
    }
    return;
  }
  if (app.split.panes[0] < app.tabs.size()) close_on(app.tabs[app.split.panes[0]]);
}

// Repeated presses step outwards. With rows 2 to 5 and columns 1 to 3 selected and the cursor at
// row 4, column 3, the first press leaves that cell, the second clears it and the third closes an
// open bar.
void grid_escape(AppState& app, engine::TabDocument& tab) {
  auto& g = tab.grid;
  if (g.selection) {
    const grid::CellRect r = *g.selection;
    if (r.r1 == r.r2 && r.c1 == r.c2) {
      g.selection.reset();
      g.cursor.reset();
      g.drag_selecting = false;
      return;
    }
    // Without a cursor the same selection shrinks to row 2, column 1.
    const grid::CellPos at = g.cursor.value_or(grid::CellPos{r.r1, r.c1});
    g.selection = grid::CellRect{at.row, at.col, at.row, at.col};
    g.cursor = at;
    g.selection_kind = grid::SelectionKind::Cells;
    return;
  }
  if (g.search.open || tab.show_rules) close_search_bar(app);
}

bool run_goto(engine::TabDocument& tab) {
  auto& g = tab.grid;
  const std::size_t n_cols = tab.buffer.names.size();
  // The view's own group-by: go-to aims at what the next layout shows.
  const std::vector<std::size_t>& visible =
      tab.layout_cache.own_order.get(tab.view, n_cols, tab.view.group_by);
  const std::uint64_t rows = tab.display_rows ? tab.display_rows->size() : 0;
  const std::uint64_t current = ui::goto_current_row(tab);
  const auto target =
      search::parse_goto_input(g.search.goto_input, rows, current, tab.buffer.names, visible);
  if (!target || (!target->row && !target->column)) return false;

  std::optional<std::uint64_t> pos;
  if (target->column) {
    // Selections use positions in the visible order, not column indices: with visible {2, 0, 1},
    // column 0 becomes position 1. A hidden column leaves pos empty, and the old selection stays.
    const auto it = std::find(visible.begin(), visible.end(), *target->column);
    if (it != visible.end()) pos = static_cast<std::uint64_t>(it - visible.begin());
  }
  if (target->row && target->column) {
    if (pos) {
      g.selection = grid::CellRect{*target->row, *pos, *target->row, *pos};
      g.cursor = grid::CellPos{*target->row, *pos};
      g.selection_kind = grid::SelectionKind::Cells;
    }
  } else if (target->row) {
    // The check keeps size() - 1 from wrapping around when no column is visible. With four visible
    // columns, row 7 selects columns 0 to 3.
    if (!visible.empty()) {
      g.selection = grid::CellRect{*target->row, 0, *target->row, visible.size() - 1};
      g.cursor = grid::CellPos{*target->row, 0};
      g.selection_kind = grid::SelectionKind::Rows;
    }
  } else if (pos && rows > 0) {
    // Needs at least one row, since rows - 1 is unsigned: 100 rows select 0 to 99.
    g.selection = grid::CellRect{0, *pos, rows - 1, *pos};
    g.cursor = grid::CellPos{0, *pos};
    g.selection_kind = grid::SelectionKind::Columns;
  }
  // Also for a hidden column: the grid still scrolls to the target.
  g.goto_request = *target;
  return true;
}

}  // namespace velmora::app

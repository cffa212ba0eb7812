/*
 * Turns a tab's table and view into the rows of the Columns menu and writes the check marks back.
 * Names and kinds come from the buffer, the shown flags from the view. The flag list can be
 * shorter than the table, so its entries are tested before use.
 */
#include "toolbar_logic/columns_menu.hpp"

#include <algorithm>

namespace velmora::ui {

std::optional<std::string_view> column_menu_blocker(const engine::TabDocument* tab) {
  if (!tab) return std::string_view("No table open");
  if (!tab->buffer.has_data()) return std::string_view("No columns yet");
  return std::nullopt;
}

numparse::ColumnKind tab_column_kind(const engine::TabDocument& tab, std::uint64_t column) {
  const auto& f = tab.buffer.frame;
  // Without a frame, or past its last column, the answer is Text rather than an error.
  if (!f || column >= f->width()) return numparse::ColumnKind::Text;
  return numparse::column_kind(f->column(column).type());
}

std::string_view tab_column_name(const engine::TabDocument& tab, std::uint64_t column) {
  const auto& names = tab.buffer.names;
  return column < names.size() ? std::string_view(names[column]) : std::string_view();
}

void hint_column(engine::TabDocument& tab, std::uint64_t column) {
  tab.grid.highlight_target = grid::highlight::Columns{{column}};
}

std::vector<ColumnsMenuRow> columns_menu_rows(const engine::TabDocument& tab) {
  std::vector<ColumnsMenuRow> rows;
  const auto& visible = tab.view.col_visible;
  const std::size_t n = tab.buffer.column_count();
  rows.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    ColumnsMenuRow row;
    row.column = i;
    // A view into the buffer's name list: the rows must not outlive a change of those names.
    row.name = tab.buffer.names[i];
    row.changeable = i < visible.size();
    // With three entries in col_visible, column 3 is shown but not changeable.
    row.shown = !row.changeable || visible[i];
    row.kind = tab_column_kind(tab, i);
    rows.push_back(row);
  }
  return rows;
}

void set_column_shown(engine::TabDocument& tab, std::uint64_t column, bool shown) {
  auto& visible = tab.view.col_visible;
  if (column < visible.size()) visible[column] = shown;
  // Set even when the column lies past the list and nothing was written.
  tab.grid.aggregates_changed = true;
}

void show_all_columns(engine::TabDocument& tab) {
  std::fill(tab.view.col_visible.begin(), tab.view.col_visible.end(), true);
  tab.grid.aggregates_changed = true;
}

}  // namespace velmora::ui

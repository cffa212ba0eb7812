#pragma once
// The Columns menu's rows and edits, and the pieces the three column menus
// (Columns, Group by, Order by) share: the label shown instead of a list and
// a column's kind badge. Main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tab_document.hpp"
#include "numparse/number_format.hpp"

namespace velmora::ui {

// "No table open" without a tab, "No columns yet" before the first chunk;
// none when the menu shows its list.
std::optional<std::string_view> column_menu_blocker(const engine::TabDocument* tab);

// Number when the column exists in the table and holds numbers; Text
// otherwise, also before any data arrived.
numparse::ColumnKind tab_column_kind(const engine::TabDocument& tab, std::uint64_t column);

// The name of data column `column`, empty past the name list.
std::string_view tab_column_name(const engine::TabDocument& tab, std::uint64_t column);

// A hovered row of any column menu marks its column in the grid for this
// frame (the format toolbar resets the mark at the next frame's start).
void hint_column(engine::TabDocument& tab, std::uint64_t column);

struct ColumnsMenuRow {
  std::uint64_t column = 0;
  std::string_view name;
  bool shown = true;       // a column past col_visible counts as shown
  bool changeable = true;  // false past col_visible
  numparse::ColumnKind kind = numparse::ColumnKind::Text;
};

// One row per data column in data order, hidden columns included.
std::vector<ColumnsMenuRow> columns_menu_rows(const engine::TabDocument& tab);

// A row's check mark was clicked to `shown`: writes it when the column is
// inside col_visible and asks for the selection aggregates again. No
// recompute: only the display order changes.
void set_column_shown(engine::TabDocument& tab, std::uint64_t column, bool shown);

// "Show all": every entry shown; the aggregates are asked for again even
// when nothing changed.
void show_all_columns(engine::TabDocument& tab);

}  // namespace velmora::ui

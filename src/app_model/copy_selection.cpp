#include "app_model/copy_selection.hpp"

#include <algorithm>
#include <limits>
#include <new>

#include "app_model/tabs.hpp"
#include "view/column_settings.hpp"

namespace velmora::app {

namespace {

struct Span {
  std::uint64_t first_row = 0, last_row = 0;
  std::uint64_t first_col = 0, last_col = 0;
};

std::optional<Span> clamp_rect(const buffer::TableBuffer& table, std::size_t rows, std::size_t cols,
                               const grid::CellRect& r) {
  if (rows == 0 || cols == 0 || table.column_count() == 0) return std::nullopt;
  const std::uint64_t last_row = rows - 1, last_col = cols - 1;
  return Span{std::min(std::min(r.r1, r.r2), last_row), std::min(std::max(r.r1, r.r2), last_row),
              std::min(std::min(r.c1, r.c2), last_col), std::min(std::max(r.c1, r.c2), last_col)};
}

// A cell holding a tab, a line break or a quote would break the rows and
// columns of the pasted text, so it goes in quotes with its quotes doubled,
// as spreadsheets write tab-separated text and read it back.
void append_cell(std::string& row, std::string_view cell) {
  if (cell.find_first_of("\t\n\r\"") == std::string_view::npos) {
    row += cell;
    return;
  }
  row += '"';
  for (char ch : cell) {
    if (ch == '"') row += '"';
    row += ch;
  }
  row += '"';
}

// Appends the rows; false as soon as the text passes max_bytes.
bool build(std::string& out, const buffer::TableBuffer& table, std::span<const std::uint32_t> order,
           std::span<const std::size_t> columns, const Span& s, std::size_t max_bytes) {
  std::string row;
  for (std::uint64_t r = s.first_row; r <= s.last_row; ++r) {
    row.clear();
    const std::uint32_t data_row = order[r];
    for (std::uint64_t c = s.first_col; c <= s.last_col; ++c) {
      if (c != s.first_col) row += '\t';
      append_cell(row, buffer::cell_text(table, data_row, columns[c]));
    }
    const std::size_t extra = row.size() + (r != s.first_row ? 1 : 0);
    if (out.size() + extra > max_bytes) return false;
    if (r != s.first_row) out += '\n';
    out += row;
  }
  return true;
}

}  // namespace

std::optional<std::string> selection_text_within(const buffer::TableBuffer& table,
                                                 std::span<const std::uint32_t> order,
                                                 std::span<const std::size_t> columns,
                                                 const grid::CellRect& rect,
                                                 std::size_t max_bytes) {
  auto s = clamp_rect(table, order.size(), columns.size(), rect);
  if (!s) return std::string();
  // At least one byte per cell but the last (a tab or a line feed): refuse a
  // huge selection before touching any cell.
  const std::uint64_t nrows = s->last_row - s->first_row + 1;
  const std::uint64_t ncols = s->last_col - s->first_col + 1;
  if (nrows > (std::numeric_limits<std::uint64_t>::max() / ncols) || nrows * ncols - 1 > max_bytes)
    return std::nullopt;
  std::string out;
  try {
    if (!build(out, table, order, columns, *s, max_bytes)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return out;
}

std::string selection_text(const buffer::TableBuffer& table, std::span<const std::uint32_t> order,
                           std::span<const std::size_t> columns, const grid::CellRect& rect) {
  auto s = clamp_rect(table, order.size(), columns.size(), rect);
  if (!s) return {};
  std::string out;
  build(out, table, order, columns, *s, std::numeric_limits<std::size_t>::max());
  return out;
}

std::vector<std::size_t> shown_column_order(const engine::TabDocument& tab) {
  return view::visible_column_order(tab.view, tab.buffer.column_count(), tab.applied_group_keys);
}

CopyOutcome copy_selection(const AppState& app, Clipboard& clipboard, std::size_t max_bytes) {
  return copy_tab_selection(app, std::nullopt, clipboard, max_bytes);
}

CopyOutcome copy_tab_selection(const AppState& app, std::optional<std::size_t> tab_index,
                               Clipboard& clipboard, std::size_t max_bytes) {
  const engine::TabDocument* tab =
      tab_index && *tab_index < app.tabs.size() ? &app.tabs[*tab_index] : active_tab(app);
  if (!tab || !tab->grid.selection) return CopyOutcome::Nothing;
  const std::vector<std::size_t> columns = shown_column_order(*tab);
  std::span<const std::uint32_t> order;
  if (tab->display_rows) order = *tab->display_rows;
  auto text = selection_text_within(tab->buffer, order, columns, *tab->grid.selection, max_bytes);
  if (!text) return CopyOutcome::TooLarge;
  if (text->empty()) return CopyOutcome::Nothing;
  clipboard.copy_text(std::move(*text));
  return CopyOutcome::Copied;
}

}  // namespace velmora::app

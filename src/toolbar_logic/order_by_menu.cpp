/*
 * Shows and edits the tab's sort keys for the Order by menu. The vector view.sorts is the single
 * source: a key's index gives the position shown, and the edits change that vector in place and
 * raise view_changed. The remaining functions are plain arithmetic and text for laying out the
 * list.
 */
#include "toolbar_logic/order_by_menu.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "toolbar_logic/columns_menu.hpp"
#include "toolbar_logic/format_toolbar.hpp"
#include "view/rule_ops.hpp"

namespace velmora::ui {
namespace {

// Shared by the list height and the row geometry, so the rows fill exactly the height reserved for
// them.
constexpr float kRowHeight = 28.0f;

std::optional<std::size_t> key_position(const view::ViewSpec& view, std::uint64_t column) {
  const auto& keys = view.sorts;
  for (std::size_t p = 0; p < keys.size(); ++p)
    if (keys[p].col == column) return p;
  return std::nullopt;
}

}  // namespace

std::vector<OrderByRow> order_by_rows(const engine::TabDocument& tab) {
  std::vector<OrderByRow> rows;
  for (std::size_t c : tab_visible_order(tab)) {
    OrderByRow row;
    row.column = c;
    // A view, not a copy: the rows must not outlive the storage of the names.
    row.name = tab_column_name(tab, c);
    if (auto p = key_position(tab.view, c)) {
      row.position = *p + 1;
      row.dir = tab.view.sorts[*p].dir;
    }
    row.kind = tab_column_kind(tab, c);
    rows.push_back(row);
  }
  return rows;
}

void order_by_name_click(engine::TabDocument& tab, std::uint64_t column) {
  view::toggle_header_sort(tab.view, static_cast<std::size_t>(column), true, tab.grid.view_changed);
}

// Later keys move up: with a, b, c sorted, removing b takes c from position 3 to 2. An unsorted
// column returns before view_changed is raised.
void order_by_remove(engine::TabDocument& tab, std::uint64_t column) {
  auto p = key_position(tab.view, column);
  if (!p) return;
  tab.view.sorts.erase(tab.view.sorts.begin() + static_cast<std::ptrdiff_t>(*p));
  tab.grid.view_changed = true;
}

void order_by_set_direction(engine::TabDocument& tab, std::uint64_t column, view::SortDir dir) {
  if (auto p = key_position(tab.view, column))
    tab.view.sorts[*p].dir = dir;
  else
    tab.view.sorts.push_back(view::SortKey{static_cast<std::size_t>(column), dir, true});
  tab.grid.view_changed = true;
}

void clear_all_sorting(engine::TabDocument& tab) {
  tab.view.sorts.clear();
  tab.grid.view_changed = true;
}

// Ten rows at content height 600 need 280, are capped at 210 and scroll. Six rows at 400 need
// exactly the 168 cap and get no scroll bar.
OrderByListHeight order_by_list_height(std::size_t rows, float content_height) {
  OrderByListHeight h;
  h.natural = static_cast<float>(rows) * kRowHeight;
  const float scaled = 0.35f * content_height;
  const float cap = scaled > 168.0f ? scaled : 168.0f;  // a NaN height keeps 168
  h.scroll_bar = h.natural > cap;
  h.shown = std::min(h.natural, cap);
  return h;
}

OrderByRowGeometry order_by_row_geometry(float left, float top, float right, float button_padding) {
  const float x0 = left + button_padding;
  const float yc = top + kRowHeight / 2.0f;
  // The two buttons take 22 + 3 + 22 = 47 points: with right at 200, asc spans 153 to 175 and desc
  // 178 to 200. The name ends where asc begins.
  const float r = right - 47.0f;
  OrderByRowGeometry g;
  g.position_box = {x0, yc - 7.0f, x0 + 14.0f, yc + 7.0f};
  g.name = {x0 + 20.0f, top, r, top + kRowHeight};
  g.asc = {r, yc - 10.0f, r + 22.0f, yc + 10.0f};
  g.desc = {r + 25.0f, yc - 10.0f, r + 47.0f, yc + 10.0f};
  return g;
}

float order_by_name_width(float region_width, float badge_width) {
  const float w = region_width - 4.0f - badge_width - 8.0f;
  return w > 0.0f ? w : 0.0f;
}

std::string order_by_label(std::string_view name) {
  return fmt::format("Sort by {}", name);
}

}  // namespace velmora::ui

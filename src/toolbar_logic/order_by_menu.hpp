#pragma once
// The Order by menu's rows and edits: each displayed column's sort position
// and direction, the click cycle, removal by secondary click, the two
// direction buttons and "Clear all sorting". Every edit raises view_changed,
// also one that changes nothing. Main thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tab_document.hpp"
#include "numparse/number_format.hpp"
#include "view/rules.hpp"

namespace velmora::ui {

struct OrderByRow {
  std::uint64_t column = 0;  // data column
  std::string_view name;
  std::optional<std::size_t> position;  // 1-based among all keys, enabled or not
  std::optional<view::SortDir> dir;
  numparse::ColumnKind kind = numparse::ColumnKind::Text;
};

// One row per column of the display order (hidden columns left out unless
// they are enabled group-by columns). Positions may skip numbers when a key
// sorts a hidden column.
std::vector<OrderByRow> order_by_rows(const engine::TabDocument& tab);

// Main click on a name: unsorted -> Asc appended, Asc -> Desc in place,
// Desc -> removed.
void order_by_name_click(engine::TabDocument& tab, std::uint64_t column);
// Secondary click: removes the column's key; an unsorted column is left alone.
void order_by_remove(engine::TabDocument& tab, std::uint64_t column);
// A direction button: sets the existing key's direction in place (its
// position and enabled flag kept) or appends an enabled key.
void order_by_set_direction(engine::TabDocument& tab, std::uint64_t column, view::SortDir dir);
// "Clear all sorting": the sort keys only.
void clear_all_sorting(engine::TabDocument& tab);

// The list's height: n rows of 28 points, capped at 0.35 of the window's
// content height but at least 168; the scroll bar shows only when capped.
struct OrderByListHeight {
  float natural = 0.0f;
  float shown = 0.0f;
  bool scroll_bar = false;
  bool operator==(const OrderByListHeight&) const = default;
};
OrderByListHeight order_by_list_height(std::size_t rows, float content_height);

struct Span {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  bool operator==(const Span&) const = default;
};
// The parts of one 28-point row from its left, top and right edges and the
// style's horizontal button padding.
struct OrderByRowGeometry {
  Span position_box, name, asc, desc;
  bool operator==(const OrderByRowGeometry&) const = default;
};
OrderByRowGeometry order_by_row_geometry(float left, float top, float right, float button_padding);

// Room for the name: the name region minus 4, the badge and 8; never negative.
float order_by_name_width(float region_width, float badge_width);

// "Sort by {name}".
std::string order_by_label(std::string_view name);

}  // namespace velmora::ui

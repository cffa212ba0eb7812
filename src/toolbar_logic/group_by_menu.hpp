#pragma once
// The Group by menu's rows and edits: each column's nesting level, the
// eight-level cap, adding and removing a level and clearing the grouping.
// Every edit empties the collapsed groups and raises view_changed. Main thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tab_document.hpp"
#include "numparse/number_format.hpp"

namespace velmora::ui {

inline constexpr std::size_t kMaxGroupLevels = 8;

struct GroupByRow {
  std::uint64_t column = 0;
  std::string_view name;
  std::optional<std::size_t> level;  // 1-based position among the keys, enabled or not
  bool capped = false;               // not grouped while 8 keys exist: disabled
  numparse::ColumnKind kind = numparse::ColumnKind::Text;
};

// One row per data column in data order, hidden columns included.
std::vector<GroupByRow> group_by_rows(const engine::TabDocument& tab);

// A click on column `column`'s row: removes its level (the later levels move
// up) or appends it as the deepest level while fewer than 8 exist. Returns
// whether the list changed; only then are the collapsed groups emptied and
// view_changed raised.
bool group_by_click(engine::TabDocument& tab, std::uint64_t column);

// "Clear grouping" (offered only while keys exist).
void clear_grouping(engine::TabDocument& tab);

// Room for the name: the row minus the button padding on both sides, the
// 14-point level box, a 6-point gap, the badge and 8 points; never negative.
float group_by_name_width(float row_width, float button_padding, float badge_width);

// "Grouping is capped at 8 levels".
std::string group_by_capped_hover();
// "{name}, nesting level {level}".
std::string group_by_level_label(std::string_view name, std::size_t level);

}  // namespace velmora::ui

/*
 * Builds the menu's rows from a tab's data columns and edits the tab's ordered list of grouping
 * keys. A column's place in that list is its level, so rows and clicks share one lookup by column,
 * and an edit that goes through ends in one shared step that resets the view state depending on
 * the keys.
 */
#include "toolbar_logic/group_by_menu.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "toolbar_logic/columns_menu.hpp"

namespace velmora::ui {
namespace {

std::optional<std::size_t> key_position(const view::ViewSpec& view, std::uint64_t column) {
  const auto& keys = view.group_by;
  for (std::size_t p = 0; p < keys.size(); ++p)
    if (keys[p].col == column) return p;
  return std::nullopt;
}

void mark_changed(engine::TabDocument& tab) {
  // Groups collapsed under the old key list must not carry over to the new one.
  tab.view.collapsed.clear();
  tab.grid.view_changed = true;
}

}  // namespace

std::vector<GroupByRow> group_by_rows(const engine::TabDocument& tab) {
  std::vector<GroupByRow> rows;
  const std::size_t n = tab.buffer.column_count();
  const bool full = tab.view.group_by.size() >= kMaxGroupLevels;
  rows.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    GroupByRow row;
    row.column = i;
    row.name = tab_column_name(tab, i);
    if (auto p = key_position(tab.view, i)) row.level = *p + 1;
    row.capped = !row.level && full;
    row.kind = tab_column_kind(tab, i);
    rows.push_back(row);
  }
  return rows;
}

bool group_by_click(engine::TabDocument& tab, std::uint64_t column) {
  auto& keys = tab.view.group_by;
  if (auto p = key_position(tab.view, column)) {
    // Levels are positions, so with keys A, B, C removing B turns C from level 3 into level 2.
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(*p));
  } else {
    // Leaves before mark_changed, so a refused click keeps the collapsed groups.
    if (keys.size() >= kMaxGroupLevels) return false;
    keys.push_back(view::GroupKey{static_cast<std::size_t>(column), true});
  }
  mark_changed(tab);
  return true;
}

void clear_grouping(engine::TabDocument& tab) {
  tab.view.group_by.clear();
  mark_changed(tab);
}

float group_by_name_width(float row_width, float button_padding, float badge_width) {
  const float w = row_width - 2.0f * button_padding - 14.0f - 6.0f - badge_width - 8.0f;
  return w > 0.0f ? w : 0.0f;  // also maps a NaN width to 0
}

std::string group_by_capped_hover() {
  return fmt::format("Grouping is capped at {} levels", kMaxGroupLevels);
}

std::string group_by_level_label(std::string_view name, std::size_t level) {
  return fmt::format("{}, nesting level {}", name, level);
}

}  // namespace velmora::ui

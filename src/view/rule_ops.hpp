#pragma once
// Edits and reads of a view's row rules. Main thread only. Edits raise the
// caller's change flag (the tab's GridState::view_changed, or layout_changed
// for the collapsed set) and never start any computation themselves.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "view/rules.hpp"
#include "view/view_spec.hpp"

namespace velmora::view {

// The header-click sort cycle on data column `col`. Plain clicks cycle
// Asc -> Desc -> unsorted and replace every other key; with `multi` the
// column's key changes in place (keeping its position and enabled flag), is
// removed after Desc, or is appended as Asc. Sets `view_changed`.
void toggle_header_sort(ViewSpec& view, std::size_t col, bool multi, bool& view_changed);

std::vector<SortKey> enabled_sort_keys(std::span<const SortKey> sorts);
std::vector<FilterRule> enabled_filter_rules(std::span<const FilterRule> filters);
std::vector<std::size_t> enabled_group_columns(std::span<const GroupKey> group_keys);
std::vector<FilterRule> clone_filter_rules(std::span<const FilterRule> filters);

// Same length and, position by position, equal rules (see FilterRule's equality).
bool filter_rules_equal(std::span<const FilterRule> a, std::span<const FilterRule> b);

// Removes every sort, filter and group-by rule on data column `col` and
// returns one note per removed rule ("sort by {name}", "filter on {name}",
// "group by {name}"): sorts first, then filters, then groups, each later
// rule first. Removing a group-by rule empties the collapsed set. Sets
// `view_changed` when a rule was removed.
std::vector<std::string> drop_column_rules(ViewSpec& view, std::size_t col, std::string_view name,
                                           bool& view_changed);

// Removes the filters on data column `col` whose operand is a text (they
// match text cells only, so on numbers they would hide every row), with
// drop_column_rules' notes. Sets `view_changed` when one was removed.
std::vector<std::string> drop_text_filters(ViewSpec& view, std::size_t col, std::string_view name,
                                           bool& view_changed);

// The rules bar's pill drag. Moves only when both indices are in range and
// differ; sets `view_changed` in every case.
void move_filter_rule(ViewSpec& view, std::size_t from, std::size_t to, bool& view_changed);

// Collapses a group that is expanded, expands one that is collapsed. Sets
// `layout_changed` (the order stays valid; only the layout is rebuilt).
void toggle_collapsed_group(ViewSpec& view, const GroupPath& path, bool& layout_changed);

}  // namespace velmora::view

#pragma once
// The user's rules for how one tab's table is shown. Owned by the tab and
// touched only on the main thread; jobs receive copies of the parts they need.

#include <cstdint>
#include <optional>
#include <vector>

#include "agg/agg_group.hpp"
#include "view/col_type.hpp"
#include "view/column_width.hpp"
#include "view/heat_spec.hpp"
#include "view/rules.hpp"

namespace velmora::view {

// The per-column lists are parallel, one entry per data column once fitted
// with reset_column_settings. An index past a list's end counts as no setting
// (visible, unset).
struct ViewSpec {
  std::vector<bool> col_visible;
  std::vector<std::optional<bool>> col_wrap;
  std::vector<std::optional<ColumnWidth>> col_widths;
  std::vector<SortKey> sorts;       // most significant first
  std::vector<FilterRule> filters;  // combined with AND in list order
  std::vector<GroupKey> group_by;   // outermost level first
  CollapsedSet collapsed;
  std::vector<std::optional<HeatSpec>> heat;
  std::vector<std::size_t> col_order;  // display order before hiding and group-by moves
  std::vector<std::optional<agg::AggGroupChoice>> col_agg_group;
  std::vector<std::optional<ColTypeOverride>> col_type;
  bool uniform_height = false;
  std::uint8_t row_lines = 0;  // 0 automatic, N text lines, 255 fit to data

  bool operator==(const ViewSpec&) const = default;
};

}  // namespace velmora::view

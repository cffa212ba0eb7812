#pragma once
// Column widths: clamping, fitting to the available width (the slack walk)
// and settling the widths at the start of a show. GUI-free.

#include <cstddef>
#include <span>
#include <vector>

#include "vl_table/model.hpp"
#include "vl_table/table_state.hpp"

namespace vl_table {

// No width beyond this: an absurd stored width must not push later column
// edges out of f32 range.
inline constexpr float kMaxColumnWidth = 1.0e6f;

// NaN minimum becomes 0 (negative too), NaN maximum +inf, a maximum below the
// minimum becomes the minimum; the minimum is at most kMaxColumnWidth.
void sanitize_bounds(TableColumn& column);

// `w` clamped to the column's (sanitised) range; a non-finite width gives the
// minimum.
float clamp_width(float w, const TableColumn& column);

struct SlackEntry {
  float slack = 0.0f;
  std::size_t index = 0;
};

// Largest slack first, equal slacks in column order. A NaN slack stops the
// program ("NaN or Inf in column code"); sanitised columns cannot produce one.
void sort_slack_entries(std::vector<SlackEntry>& entries);

// Grows or shrinks the columns towards `available`, spreading the difference
// evenly over the columns that have slack in that direction, smallest slack
// first so that a column short of its share goes to its bound and leaves the
// rest to the others.
void fit_columns(std::span<TableColumn> columns, float available);

// The widths of a show: stored widths win over the caller's, everything is
// clamped, a first show flags every column for auto-size, and the sizing mode
// decides whether to fit to `available`. parent_width becomes `available`.
void settle_widths(std::span<TableColumn> columns, TableState& state, bool first_show,
                   ColumnSizingMode mode, float available);

}  // namespace vl_table

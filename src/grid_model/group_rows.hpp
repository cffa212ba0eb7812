#pragma once
// Translations between a tab's grouped layout and the rows the grid works
// with. Pure; main thread; they allocate only their result lists.
//
// Terms: a display row is a row of the table widget and counts the group
// header rows; a row position is a position in the tab's display row order
// (data rows only). `offsets` is compute::GroupedLayout::offsets: one display
// row per header plus the total, where a hidden header (inside a collapsed
// group) repeats the offset of the header after it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "compute/grouping.hpp"

namespace velmora::grid {

using RowPair = std::pair<std::uint64_t, std::uint64_t>;

// (header index, display row) of every visible header row g with
// from <= g < to, ascending. The total (the final offset) is never reported,
// not even when trailing headers are hidden and share it. O(k log n).
std::vector<RowPair> group_rows_in_range(std::span<const std::uint32_t> offsets, std::uint64_t from,
                                         std::uint64_t to);

// The expanded innermost group (one with member rows on display) whose rows
// hold row position `row`, or nullopt. Offsets without a matching header are
// ignored. O(log n).
std::optional<std::size_t> expanded_group_at(std::span<const std::uint32_t> offsets,
                                             std::span<const compute::GroupHeader> headers,
                                             std::uint64_t row);

// The first and the last row position on display in expanded groups, or
// nullopt when every group is collapsed (or there are no groups). Walks in
// from both ends to the nearest expanded group.
std::optional<RowPair> expanded_row_bounds(std::span<const std::uint32_t> offsets,
                                           std::span<const compute::GroupHeader> headers);

// The row position `delta` rows from `current`. Ungrouped (fewer than two
// offsets): clamped into 0..row_count-1. Grouped: counted through the rows
// of expanded groups only, clamped to the first and last of them, so the
// result always lies in an expanded group; a `current` outside them counts
// from the first expanded row, and comes back unchanged when every group is
// collapsed. Row count 0 gives 0. Visits the groups the step crosses (a page
// or a row), not the whole header list.
std::uint64_t step_row_position(std::span<const std::uint32_t> offsets,
                                std::span<const compute::GroupHeader> headers,
                                std::uint64_t row_count, std::uint64_t current, std::int64_t delta);

// Sorted, deduplicated `indices` folded into inclusive runs (first, last)
// of consecutive values: [5, 3, 4, 4, 9] gives (3, 5), (9, 9).
std::vector<RowPair> sort_dedup_indices(std::vector<std::uint64_t> indices);

// Top edge (y, points) of each display row the table laid out this frame.
using LaidOutRows = std::map<std::uint64_t, float>;

// Distance from the top of the body to the top of a display row, in f64:
// the row-height index's row top while it is active, else row × default
// row height.
using RowTopFn = std::function<double(std::uint64_t)>;

// Where display row `row` lies on screen: its laid-out y, or, when the
// table did not lay it out, the y of the nearest laid-out row plus the
// heights in between (row_top(row) - row_top(k), in f64). None when nothing
// was laid out this frame.
std::optional<float> nearest_laid_out_row(const LaidOutRows& rows, std::uint64_t row,
                                          const RowTopFn& row_top);

// The same with uniform rows of `default_row_height` points.
std::optional<float> nearest_laid_out_row(const LaidOutRows& rows, std::uint64_t row,
                                          float default_row_height);

}  // namespace velmora::grid

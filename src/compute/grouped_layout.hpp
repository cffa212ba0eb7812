#pragma once
// The grid's view of the group rows: where each group header is drawn and
// how many rows the grouped table has, given the collapsed groups. Built by
// the compute job with its headers, by a layout job when only the collapsed
// set changes on a long header list, or on the main thread for short ones;
// read by the grid.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "compute/grouping.hpp"
#include "view/rules.hpp"

namespace velmora::compute {

struct GroupedLayout {
  // One entry per header plus one: the display row of header i; the last
  // entry is the row count. A header inside a collapsed group takes no row
  // and repeats the entry of the header after it.
  std::vector<std::uint32_t> offsets;
  std::uint64_t row_count = 0;  // group rows plus the data rows of expanded innermost groups
  std::uint64_t max_depth = 0;  // deepest header depth
  // Data rows inside collapsed groups (each outermost collapsed group's span
  // counted once): what the status bar subtracts from the rows on display.
  std::uint64_t collapsed_data_rows = 0;
  bool operator==(const GroupedLayout&) const = default;
};

// One pass over the headers (depth-first, as the grouping builds them).
// Empty layout for no headers. A raised `cancel` returns a partial layout
// (the caller discards it).
GroupedLayout build_grouped_layout(std::span<const GroupHeader> headers,
                                   const view::CollapsedSet& collapsed,
                                   const std::atomic<bool>* cancel = nullptr);

}  // namespace velmora::compute

#pragma once
// Which cells the grid wants read ahead: those of the display rows one view
// height below and above the view, so a page or wheel step finds them in
// the tab's cell cache instead of reading scattered column data in its
// frame. Pure; main thread.

#include <cstdint>
#include <span>
#include <vector>

#include "buffer/cell_cache.hpp"
#include "compute/grouping.hpp"

namespace velmora::grid {

// The cells of `columns` (data column indices) in the display rows
// [row_end, row_end + n) and then [row_begin - n, row_begin), n = row_end -
// row_begin, clamped to [0, display_count). Rows by display row, grouped
// when `offsets` has two or more entries (group header rows hold no data
// cells); a row position maps to its data row through `order` and is skipped
// past it.
std::vector<buffer::CellAddress> cells_around_view(std::span<const std::uint32_t> offsets,
                                                   std::span<const compute::GroupHeader> headers,
                                                   std::span<const std::uint32_t> order,
                                                   std::uint64_t display_count,
                                                   std::uint64_t row_begin, std::uint64_t row_end,
                                                   std::span<const std::size_t> columns);

}  // namespace velmora::grid

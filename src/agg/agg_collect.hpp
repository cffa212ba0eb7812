#pragma once
// Reading the cells of a rectangle of display rows and visible columns once,
// into the lists every aggregate function works on. Runs on job threads; reads
// only the table copy and the row order it is given.

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "agg/agg_fn.hpp"
#include "buffer/table_buffer.hpp"
#include "frame/column.hpp"
#include "frame/pod_vector.hpp"

namespace velmora::agg {

// Rows are positions in the display row order, columns positions in the
// visible column order; the corners may come in either order.
struct AggRect {
  std::uint64_t r1 = 0;
  std::uint64_t c1 = 0;
  std::uint64_t r2 = 0;
  std::uint64_t c2 = 0;
  bool operator==(const AggRect&) const = default;
};

// Which lists the requested functions read; the counters are always kept.
struct CollectNeeds {
  bool values = false;
  bool texts = false;
};
CollectNeeds collect_needs(std::span<const AggFn> functions);

// The cells met, columns left to right and within a column display rows top
// to bottom (the collection order).
struct CollectedCells {
  frame::PodVector<double> values;      // non-null cells of numeric columns, NaN kept
  std::vector<std::string_view> texts;  // non-null cells of text columns
  std::uint64_t non_null = 0;
  std::uint64_t nulls = 0;
  // Gathered columns the text views point into; the table copy the caller
  // holds keeps the others alive.
  std::vector<frame::Column> holders;
};

// A rectangle past the last display row or visible column is cut to it; a
// visible entry that the table lacks and a column that cannot be gathered add
// nothing. A raised `cancel` stops between columns with what was read so far.
CollectedCells collect_cells(const buffer::TableBuffer& table,
                             std::span<const std::uint32_t> display_rows, const AggRect& rect,
                             std::span<const std::size_t> visible, CollectNeeds needs,
                             const std::atomic<bool>* cancel = nullptr);

}  // namespace velmora::agg

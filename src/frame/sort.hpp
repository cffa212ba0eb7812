#pragma once
// Stable multi-key arg-sort of columns.
//
// Order per key type: Int64 natural; Float64 by the total order (NaN equals
// NaN and lies above every number, -0 equals +0); String byte-lexicographic
// (unsigned bytes); Bool false < true; a Null column ties every row. Null
// cells come first for every key, ascending or descending. Rows equal on all
// keys keep ascending row order. Runs on the TBB pool.

#include <cstdint>
#include <span>
#include <vector>

#include "core/result.hpp"
#include "frame/column.hpp"

namespace velmora::frame {

struct SortColumn {
  Column column;
  bool descending = false;
};

// The row indices in sorted order; keys[0] is the most significant.
// InvalidArgument when there are no keys, the keys differ in length, or the
// height does not fit 32-bit row indices.
Result<std::vector<std::uint32_t>> arg_sort(std::span<const SortColumn> keys);

}  // namespace velmora::frame

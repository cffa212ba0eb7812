#pragma once
// Numeric column against a scalar under the total order of doubles used by
// filters: NaN equals NaN and lies above every number (+inf < NaN), -0 equals
// +0, everything else compares as usual. Null cells give kMaskNull.
//
// Int64 cells are compared after conversion to the nearest double (exact up
// to 2^53 in magnitude); Bool cells as 0 and 1; a Null column gives all null.
// String columns are InvalidArgument: cast them (cast_to_float64) first.

#include "core/result.hpp"
#include "frame/column.hpp"
#include "frame/mask.hpp"

namespace velmora::frame {

enum class CompareOp : std::uint8_t { Eq, NotEq, Lt, Lte, Gt, Gte };

// cell <op> value.
Result<NullableMask> compare_scalar(const Column& col, CompareOp op, double value);

// lo <= cell <= hi; bounds are not reordered (lo > hi matches nothing).
Result<NullableMask> between(const Column& col, double lo, double hi);

}  // namespace velmora::frame

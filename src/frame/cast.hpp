#pragma once
// Lenient column casts: a value that cannot be converted becomes null, so a
// cast never fails. Each returns a new Column (the input is untouched); the
// work runs chunk by chunk in parallel and keeps the input's chunk layout.

#include "core/result.hpp"
#include "frame/column.hpp"

namespace velmora::frame {

// Int64: nearest double (exact up to 2^53 in magnitude). Float64: the same
// column (chunks shared). Bool: 0 or 1. String: parse_float64, the layer's
// shared number grammar, without trimming (" 1" is null). Null: all null.
Column cast_to_float64(const Column& col);

// Float64: truncated toward zero; NaN, infinities and values outside
// [-2^63, 2^63) are null (2^63 itself does not fit). String: parse_int64,
// exact and never through a double, so "1.5", "1e3" and " 1" are null.
// Bool: 0 or 1. Int64: the same column. Null: all null.
Column cast_to_int64(const Column& col);

// Integers as plain digits, floats as round_trip_float (exact, positional;
// never the lossy display form, so texts convert back to the same values),
// Bool "true"/"false". String: the same column. Null: all null.
Column cast_to_string(const Column& col);

// Dispatches to the casts above; a Bool column casts to Bool as itself.
// InvalidArgument for any other target (Bool from another type, Null).
Result<Column> cast_column(const Column& col, DataType target);

// The column as Float64 for numeric readers (ranges, aggregates): a Float64
// column is returned as is (no copy), Int64 is converted. InvalidArgument
// for other types.
Result<Column> float_view(const Column& col);

}  // namespace velmora::frame

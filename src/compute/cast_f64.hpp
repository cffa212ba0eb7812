#pragma once
// The numeric cast of filter evaluation: any column as 64-bit floats.

#include <string_view>

#include "core/result.hpp"
#include "frame/column.hpp"

namespace velmora::compute {

// Lenient: a text that does not read as a number (the data layer's shared
// number grammar) becomes null. Float64 columns come back sharing their
// chunks. `name` only serves the error text.
Result<frame::Column> cast_column_f64(const frame::Column& column, std::string_view name);

}  // namespace velmora::compute

/*
 * Delegates the conversion to the data layer's cast, then checks the resulting type, so a
 * successful result is always a Float64 column.
 */
#include "compute/cast_f64.hpp"

#include <fmt/format.h>

#include "frame/cast.hpp"

namespace velmora::compute {

Result<frame::Column> cast_column_f64(const frame::Column& column, std::string_view name) {
  auto cast = frame::cast_column(column, frame::DataType::Float64);
  // The cast's own error passes through unchanged, so it does not gain `name`.
  if (!cast) return fail(std::move(cast.error()));
  // Without this test a successful cast to another type would reach the caller as floats.
  if (cast->type() != frame::DataType::Float64) {
    return fail(ErrorKind::Compute,
                fmt::format("invalid series dtype: expected `Float64`, got `{}` for series with "
                            "name `{}`",
                            frame::dtype_name(cast->type()), name));
  }
  return cast;
}

}  // namespace velmora::compute

/*
 * Counts the characters of each text cell chunk by chunk, after settling the column types that
 * hold no text.
 */
#include "frame/text_kernels.hpp"

#include <fmt/format.h>

#include "frame/kernel_util.hpp"

namespace velmora::frame {

Result<Column> char_lengths(const Column& col) {
  // Such a column has no text to read, so its size alone determines the result.
  if (col.type() == DataType::Null) return Column::nulls(DataType::Int64, col.size());
  if (col.type() != DataType::Utf8) {
    return fail(
        ErrorKind::InvalidArgument,
        fmt::format("character lengths need a String column, got {}", dtype_name(col.type())));
  }
  return detail::map_chunks(col, DataType::Int64, [](const Chunk& c) {
    return detail::map_fixed<std::int64_t>(
        c, DataType::Int64, [&c](std::size_t i, std::int64_t& out) {
          out = static_cast<std::int64_t>(utf8_char_count(c.text(i)));
          // Counting cannot fail: an empty cell gives 0, not null.
          return true;
        });
  });
}

}  // namespace velmora::frame

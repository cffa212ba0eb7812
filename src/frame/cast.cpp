/*
 * Converts columns between Float64, Int64 and String, with a separate loop for each source type.
 * Each cast switches on the column's type once, then hands a per-row callback to the chunk
 * mappers, so no type test runs per value. A callback for numbers returns false to make its row
 * null; one for text writes into a buffer and returns the end of what it wrote. cast_column()
 * picks a cast by target type, and float_view() admits numeric columns only.
 */
#include "frame/cast.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "frame/field_parse.hpp"
#include "frame/float_text.hpp"
#include "frame/kernel_util.hpp"
#include "frame/text_assembly.hpp"

namespace velmora::frame {

using detail::map_chunks;
using detail::map_fixed;
using detail::map_text;

Column cast_to_float64(const Column& col) {
  switch (col.type()) {
    case DataType::Float64:
      return col;
    case DataType::Null:
      return Column::nulls(DataType::Float64, col.size());
    case DataType::Int64:
      return map_chunks(col, DataType::Float64, [](const Chunk& c) {
        // The width of the stored integers is settled here, once per chunk; the generic lambda is
        // instantiated for both 32-bit and 64-bit values.
        return visit_ints(c, [&c](const auto* in) {
          return map_fixed<double>(c, DataType::Float64, [in](std::size_t i, double& out) {
            // Above 2^53 neighbouring integers can share a double: 9007199254740993 becomes
            // 9007199254740992.
            out = static_cast<double>(in[i]);
            return true;
          });
        });
      });
    case DataType::Bool:
      return map_chunks(col, DataType::Float64, [](const Chunk& c) {
        const std::uint8_t* in = c.bools.data();
        return map_fixed<double>(c, DataType::Float64, [in](std::size_t i, double& out) {
          out = in[i] ? 1.0 : 0.0;
          return true;
        });
      });
    case DataType::Utf8:
      return map_chunks(col, DataType::Float64, [](const Chunk& c) {
        return map_fixed<double>(c, DataType::Float64, [&c](std::size_t i, double& out) {
          // Parses the cell's bytes in place through a view into the chunk, so no string is built
          // per row.
          std::optional<double> v = parse_float64(c.text(i));
          if (!v) return false;
          out = *v;
          return true;
        });
      });
  }
  // Every enumerator returns above; this serves a type value outside the enumeration and keeps the
  // row count.
  return Column::nulls(DataType::Float64, col.size());
}

namespace {

// Truncates toward zero when the value fits; 2^63 converted to double is
// exactly 2^63, which is already out of range.
bool float_to_int(double v, std::int64_t& out) {
  constexpr double kTwo63 = 9223372036854775808.0;
  // The test must come before the conversion, which is undefined for values that do not fit. -0.9
  // gives 0 and -2^63 is accepted, while the int64 maximum read as a double has already rounded up
  // to 2^63 and is refused.
  if (!(v >= -kTwo63 && v < kTwo63)) return false;  // also rejects NaN
  out = static_cast<std::int64_t>(v);
  return true;
}

}  // namespace

Column cast_to_int64(const Column& col) {
  switch (col.type()) {
    case DataType::Int64:
      return col;
    case DataType::Null:
      return Column::nulls(DataType::Int64, col.size());
    case DataType::Float64:
      return map_chunks(col, DataType::Int64, [](const Chunk& c) {
        const double* in = c.floats.data();
        return map_fixed<std::int64_t>(c, DataType::Int64, [in](std::size_t i, std::int64_t& out) {
          return float_to_int(in[i], out);
        });
      });
    case DataType::Bool:
      return map_chunks(col, DataType::Int64, [](const Chunk& c) {
        const std::uint8_t* in = c.bools.data();
        return map_fixed<std::int64_t>(c, DataType::Int64, [in](std::size_t i, std::int64_t& out) {
          out = in[i] ? 1 : 0;
          return true;
        });
      });
    case DataType::Utf8:
      return map_chunks(col, DataType::Int64, [](const Chunk& c) {
        return map_fixed<std::int64_t>(c, DataType::Int64, [&c](std::size_t i, std::int64_t& out) {
          // Failure has to stay distinct from a parsed 0, hence the optional: "0" is a valid zero
          // and "abc" a null.
          std::optional<std::int64_t> v = parse_int64(c.text(i));
          if (!v) return false;
          out = *v;
          return true;
        });
      });
  }
  return Column::nulls(DataType::Int64, col.size());
}

Column cast_to_string(const Column& col) {
  switch (col.type()) {
    case DataType::Utf8:
      return col;
    case DataType::Null:
      return Column::nulls(DataType::Utf8, col.size());
    case DataType::Int64:
      return map_chunks(col, DataType::Utf8, [](const Chunk& c) {
        return visit_ints(c, [&c](const auto* in) {
          // 20 characters hold the longest value, "-9223372036854775808", so to_chars cannot run
          // out of room and its error code need not be looked at. It writes no terminator; the
          // returned pointer marks the end.
          return map_text(c, 20, [in](std::size_t i, char* buf) {
            return std::to_chars(buf, buf + 20, in[i]).ptr;
          });
        });
      });
    case DataType::Float64:
      return map_chunks(col, DataType::Utf8, [](const Chunk& c) {
        const double* in = c.floats.data();
        // kFloatTextMax is the room given to each value, so it must cover the longest text
        // write_round_trip_float() can write.
        return map_text(c, kFloatTextMax, [in](std::size_t i, char* buf) {
          return write_round_trip_float(buf, in[i]);
        });
      });
    case DataType::Bool:
      return map_chunks(col, DataType::Utf8, [](const Chunk& c) {
        const std::uint8_t* in = c.bools.data();
        // 5 is the length of "false", the longer of the two texts; a change to either must keep
        // this bound.
        return map_text(c, 5, [in](std::size_t i, char* buf) {
          if (in[i]) {
            std::memcpy(buf, "true", 4);
            return buf + 4;
          }
          std::memcpy(buf, "false", 5);
          return buf + 5;
        });
      });
  }
  return Column::nulls(DataType::Utf8, col.size());
}

Result<Column> cast_column(const Column& col, DataType target) {
  switch (target) {
    case DataType::Float64:
      return cast_to_float64(col);
    case DataType::Int64:
      return cast_to_int64(col);
    case DataType::Utf8:
      return cast_to_string(col);
    case DataType::Bool:
      // Only the identity is offered for Bool: a String column of "true" and "false" is refused,
      // not parsed.
      if (col.type() == DataType::Bool) return col;
      break;
    case DataType::Null:
      break;
  }
  // Reached by the two targets that break out of the switch. This is an error about types, unlike
  // a value that does not convert, which becomes a null.
  return fail(ErrorKind::InvalidArgument,
              fmt::format("cannot cast {} to {}", dtype_name(col.type()), dtype_name(target)));
}

Result<Column> float_view(const Column& col) {
  // Bool is refused here although cast_to_float64() would accept it, so truth values do not slip
  // into numeric reads.
  if (col.type() == DataType::Float64) return col;
  if (col.type() == DataType::Int64) return cast_to_float64(col);
  return fail(ErrorKind::InvalidArgument,
              fmt::format("expected a numeric column, got {}", dtype_name(col.type())));
}

}  // namespace velmora::frame

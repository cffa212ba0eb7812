#pragma once
// Shortest round-trip float text written into a caller's buffer, so column
// kernels format millions of cells without allocating per cell.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace velmora::frame {

// Positional text of the largest or smallest double is about 330 characters.
inline constexpr std::size_t kFloatTextMax = 400;

// Writes the text of round_trip_float(v) at out (room for kFloatTextMax
// characters); returns the end.
inline char* write_round_trip_float(char* out, double v) {
  if (std::isnan(v)) {
    std::memcpy(out, "NaN", 3);
    return out + 3;
  }
  if (std::isinf(v)) {
    if (v < 0) *out++ = '-';
    std::memcpy(out, "inf", 3);
    return out + 3;
  }
  // Without a precision, to_chars gives the shortest digits that read back
  // exactly; `fixed` keeps them positional.
  return std::to_chars(out, out + kFloatTextMax, v, std::chars_format::fixed).ptr;
}

}  // namespace velmora::frame

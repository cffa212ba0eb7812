#pragma once
// Every float-to-integer conversion goes through sat_cast: a plain cast of
// NaN or an out-of-range double is undefined behaviour.

#include <cmath>
#include <concepts>
#include <limits>

namespace velmora {

template <std::integral T>
constexpr T sat_cast(double v) {
  if (std::isnan(v)) return T{0};
  // The limits converted to double can round up (2^63 for int64 max), so
  // compare with >= against the rounded bound.
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
  if (v <= lo) return std::numeric_limits<T>::min();
  if (v >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

}  // namespace velmora

#pragma once
// Width statistics of one column, as the width sampling of the view layer
// computes them: lengths in characters of the values written as text.

#include <cstdint>

namespace velmora::grid {

struct WidthSample {
  std::uint32_t max_len = 0;  // longest non-null value; 0 when every value is null
  std::uint32_t p95_len = 0;  // 95th percentile of the lengths, a null counting as 0
  std::uint32_t p75_len = 0;
  std::uint32_t int_digits = 0;   // numeric columns: characters before the first '.'
  std::uint32_t frac_digits = 0;  // numeric columns: characters after it
  bool negative = false;          // numeric columns: some value starts with '-'
  bool operator==(const WidthSample&) const = default;
};

}  // namespace velmora::grid

#pragma once
// The validated shape of a number text under one format, before any value is
// computed. Internal to numparse: the parser and the column scans share it.

#include <cstdint>
#include <optional>
#include <string_view>

#include "numparse/number_format.hpp"

namespace velmora::numparse::detail {

struct Shape {
  bool negative = false;
  bool grouped = false;        // int_part holds grouping bytes
  std::string_view int_part;   // digits and grouping bytes, never empty
  std::string_view frac;       // digits only, possibly empty
  std::size_t int_digits = 0;  // digits of int_part
};

// Trims, checks the grammar and splits; nullopt when the text is not a number.
std::optional<Shape> scan(std::string_view text, NumberFormat format);

// Every fraction digit is 0 (or there is none), whatever the magnitude.
bool whole(const Shape& n);

// Exact value when every fraction digit is 0 and the magnitude fits int64.
std::optional<std::int64_t> exact_integer(const Shape& n, NumberFormat format);

// exact_integer(n, format).has_value(), without building the value.
bool fits_int64(const Shape& n, NumberFormat format);

// Correctly rounded nearest double; ±inf beyond the range.
double to_double(const Shape& n, NumberFormat format);

}  // namespace velmora::numparse::detail

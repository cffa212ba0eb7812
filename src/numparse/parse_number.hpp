#pragma once
// The strict number grammar every retyping path uses: plain decimal numbers
// under one decimal separator and an optional grouping separator. No
// exponents, no currency or percent signs, no inner blanks, no inf or nan.
// White space (Unicode White_Space) around the number is ignored.
//
// All functions are pure and thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_set.h>

#include "numparse/number_format.hpp"

namespace velmora::numparse {

// Cell texts that stand for a missing value. Looked up by string_view
// without building a string.
using SentinelSet = absl::flat_hash_set<std::string>;

struct ParsedNumber {
  double value = 0;  // nearest double (correctly rounded); ±inf beyond the double range
  // The exact value when the text is a whole number (every fraction digit 0)
  // that fits int64. Never derived from `value`, so digits beyond 2^53 are kept.
  std::optional<std::int64_t> integer;
};

std::optional<ParsedNumber> parse_number_exact(std::string_view text, NumberFormat format);

// Absent when the text is not a number under `format`.
std::optional<double> parse_number(std::string_view text, NumberFormat format);

// Accepted by the grammar, whole, and within int64 (exactly, from the digits).
std::optional<std::int64_t> parse_integer(std::string_view text, NumberFormat format);

// True when the text is a number under `format`; *whole_int64 tells whether
// it is a whole number that fits int64. Does no float conversion: this is
// the test the column trials run on every cell.
bool check_number(std::string_view text, NumberFormat format, bool* whole_int64);

// Absent for an absent cell, a cell equal byte for byte to a sentinel (the
// text as stored, untrimmed), and a text that is not a number.
std::optional<double> parse_cell_with_sentinels(std::optional<std::string_view> cell,
                                                const SentinelSet& sentinels, NumberFormat format);

// The same for an integer target column: also absent for a number that is
// not whole or does not fit int64.
std::optional<std::int64_t> parse_integer_cell_with_sentinels(std::optional<std::string_view> cell,
                                                              const SentinelSet& sentinels,
                                                              NumberFormat format);

}  // namespace velmora::numparse

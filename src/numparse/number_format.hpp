#pragma once
// How the digits of one column are read, and how a loaded column is classed
// for display.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "frame/types.hpp"

namespace velmora::numparse {

// A byte the number grammar also reads as part of a number (a digit, a sign,
// an exponent letter) or trims around it (white space). A separator that is
// one of these makes texts read as other numbers, so no format may use one.
constexpr bool is_number_byte(std::uint8_t c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' || c == ' ' ||
         (c >= '\t' && c <= '\r');
}

// Three one-byte fields in this order. `thousands` only matters when
// `has_thousands` is set; equality ignores it otherwise.
struct NumberFormat;
constexpr bool is_usable_format(NumberFormat f);

struct NumberFormat {
  bool has_thousands = false;
  std::uint8_t thousands = 0;
  std::uint8_t decimal = '.';

  // The 24-bit word form that travels between subsystems: bit 0 = has_thousands,
  // bits 8-15 = thousands, bits 16-23 = decimal, all other bits zero.
  constexpr std::uint32_t word() const {
    return (has_thousands ? 1u : 0u) | (std::uint32_t{thousands} << 8) |
           (std::uint32_t{decimal} << 16);
  }
  // Bits outside the three fields and bits 1-7 are ignored. Absent when the
  // format is not usable (see is_usable_format).
  static constexpr std::optional<NumberFormat> from_word(std::uint32_t w) {
    NumberFormat f{(w & 1u) != 0, static_cast<std::uint8_t>((w >> 8) & 0xFF),
                   static_cast<std::uint8_t>((w >> 16) & 0xFF)};
    if (!is_usable_format(f)) return std::nullopt;
    return f;
  }

  friend constexpr bool operator==(NumberFormat a, NumberFormat b) {
    if (a.decimal != b.decimal || a.has_thousands != b.has_thousands) return false;
    return !a.has_thousands || a.thousands == b.thousands;
  }
};

// Every format built from stored or passed-in bytes must pass this: neither
// separator is a number byte, and the two differ.
constexpr bool is_usable_format(NumberFormat f) {
  if (is_number_byte(f.decimal)) return false;
  return !f.has_thousands || (!is_number_byte(f.thousands) && f.thousands != f.decimal);
}
static_assert(sizeof(NumberFormat) == 3);

// The candidates, always tried in this order.
inline constexpr NumberFormat kFormatPoint{false, 0, '.'};        // 1234.5     0x2E0000
inline constexpr NumberFormat kFormatPointComma{true, ',', '.'};  // 1,234.5    0x2E2C01
inline constexpr NumberFormat kFormatComma{false, 0, ','};        // 1234,5     0x2C0000
inline constexpr NumberFormat kFormatCommaPoint{true, '.', ','};  // 1.234,5    0x2C2E01
inline constexpr std::array<NumberFormat, 4> kCandidateFormats{kFormatPoint, kFormatPointComma,
                                                               kFormatComma, kFormatCommaPoint};

// The CSV reader's own number rule (decimal point, no grouping).
inline constexpr bool is_reader_format(NumberFormat f) {
  return f == kFormatPoint;
}

enum class ColumnKind : std::uint8_t { Number, Text };

// Number for integer and floating-point data types, Text for everything else
// (text, boolean, null-only).
inline ColumnKind column_kind(frame::DataType t) {
  return frame::is_numeric(t) ? ColumnKind::Number : ColumnKind::Text;
}

// " NUM " or " TXT ", one blank on both sides.
constexpr std::string_view column_kind_badge(ColumnKind k) {
  return k == ColumnKind::Number ? " NUM " : " TXT ";
}

}  // namespace velmora::numparse

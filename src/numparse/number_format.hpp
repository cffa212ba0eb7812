#pragma once
// How the digits of one column are read, and how a loaded column is classed
// for display.

#include <array>
#include <cstdint>
#include <string_view>

#include "frame/types.hpp"

namespace velmora::numparse {

// Three one-byte fields in this order. `thousands` only matters when
// `has_thousands` is set; equality ignores it otherwise.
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
  // Bits outside the three fields and bits 1-7 are ignored.
  static constexpr NumberFormat from_word(std::uint32_t w) {
    return NumberFormat{(w & 1u) != 0, static_cast<std::uint8_t>((w >> 8) & 0xFF),
                        static_cast<std::uint8_t>((w >> 16) & 0xFF)};
  }

  friend constexpr bool operator==(NumberFormat a, NumberFormat b) {
    if (a.decimal != b.decimal || a.has_thousands != b.has_thousands) return false;
    return !a.has_thousands || a.thousands == b.thousands;
  }
};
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

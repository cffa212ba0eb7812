#pragma once
// Number display of numeric cells and aggregate values: fixed decimals with
// optional "," thousands separators, compact K/M/B/T values, exponent form,
// or "###" for a column too narrow for its numbers. Pure functions, called
// on the main thread for every visible numeric cell.
//
// Separators are always "," and the decimal point always ".", whatever
// number format the column was read with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::grid {

enum class NumberFormatKind : std::uint8_t { Default = 0, Compact = 1, Exponent = 2, Overflow = 3 };

// A number's display setting packed into 64 bits: decimals in bits 0-31
// (signed; only 0..65535 can be shown), the mode in bits 32-39 and the
// thousands flag in bit 40. Bits 41-63 are always zero.
class NumberDisplaySpec {
 public:
  static constexpr std::int32_t kMaxDecimals = 65535;

  constexpr NumberDisplaySpec() = default;
  constexpr NumberDisplaySpec(std::int32_t decimals, NumberFormatKind mode, bool thousands)
      : bits_(static_cast<std::uint32_t>(decimals) | (static_cast<std::uint64_t>(mode) << 32) |
              (static_cast<std::uint64_t>(thousands ? 1 : 0) << 40)) {}

  // Bits above 40 are dropped.
  static constexpr NumberDisplaySpec from_bits(std::uint64_t bits) {
    NumberDisplaySpec s;
    s.bits_ = bits & kUsedBits;
    return s;
  }
  constexpr std::uint64_t bits() const { return bits_; }

  constexpr std::int32_t decimals() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits_));
  }
  // The raw mode byte; values above 3 are shown as Default.
  constexpr std::uint8_t mode_code() const { return static_cast<std::uint8_t>(bits_ >> 32); }
  constexpr NumberFormatKind mode() const {
    const std::uint8_t m = mode_code();
    return m <= 3 ? static_cast<NumberFormatKind>(m) : NumberFormatKind::Default;
  }
  constexpr bool thousands() const { return ((bits_ >> 40) & 1u) != 0; }

  friend constexpr bool operator==(NumberDisplaySpec, NumberDisplaySpec) = default;

 private:
  static constexpr std::uint64_t kUsedBits = (std::uint64_t{1} << 41) - 1;
  std::uint64_t bits_ = 0;
};

// What a number too narrow for its column, or a setting that cannot be
// shown, displays as.
inline constexpr std::string_view kOverflowText = "###";

// `raw` is the cell's display text (or an aggregate's shortest decimal
// text); `number` its value, absent when the cell is not a number (the
// result is then empty). `integral` tells that the value is a whole number:
// with Default mode, 0 decimals and the flag set, `raw` is shown as it is
// (grouped with thousands), so integers beyond 2^53 keep their digits.
//
// Default mode otherwise prints exactly `decimals` digits after the point,
// correctly rounded (exact ties to even); a decimals value outside 0..65535
// shows kOverflowText. Compact prints one decimal with the suffix K, M, B or
// T chosen from the magnitude before rounding (999950 is 1000.0K); Exponent
// prints a one-decimal mantissa and a bare exponent (1.2e4, 1.2e-4).
// Negative zero prints as zero; NaN and infinities as "nan", "inf", "-inf".
std::string format_cell_number(std::string_view raw, std::optional<double> number, bool integral,
                               NumberDisplaySpec spec);

// `digits` with "," before every digit but the first that has a multiple of
// three digits from it to the end (1234567 -> 1,234,567). Meant for ASCII
// digit strings; other bytes are counted like digits.
std::string group_thousands(std::string_view digits);

}  // namespace velmora::grid

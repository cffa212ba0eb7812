#pragma once
// One computed aggregate figure.

#include <cstdint>

namespace velmora::agg {

struct AggValue {
  enum class Kind : std::uint8_t { Number, Count, Empty };

  Kind kind = Kind::Empty;
  double number = 0.0;      // meaningful for Number only
  std::uint64_t count = 0;  // meaningful for Count only

  static constexpr AggValue of_number(double v) { return {Kind::Number, v, 0}; }
  static constexpr AggValue of_count(std::uint64_t n) { return {Kind::Count, 0.0, n}; }
  static constexpr AggValue empty() { return {}; }

  constexpr bool is_empty() const { return kind == Kind::Empty; }

  // Number figures compare as doubles (a NaN figure never equals anything).
  friend constexpr bool operator==(const AggValue& a, const AggValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::Number:
        return a.number == b.number;
      case Kind::Count:
        return a.count == b.count;
      case Kind::Empty:
        break;
    }
    return true;
  }
};

}  // namespace velmora::agg

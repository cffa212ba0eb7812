#pragma once
// One column's width override, as kept per data column in the view rules.
// The grid writes these; the view only stores them.

#include <cstdint>

namespace velmora::view {

enum class WidthSource : std::uint8_t { Manual = 0, Fit = 1, Minimum = 2 };

struct ColumnWidth {
  WidthSource source = WidthSource::Manual;
  std::uint32_t at_stat = 0;  // the width statistic when the column was fitted (Fit)
  float ch = 0.0f;            // width in digit-advance units
  bool operator==(const ColumnWidth&) const = default;
};

}  // namespace velmora::view

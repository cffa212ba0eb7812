#pragma once
// The user's type override of one column.

#include <variant>

#include "numparse/number_format.hpp"

namespace velmora::view {

// Read the column as numbers written in `format`.
struct ColTypeNumber {
  numparse::NumberFormat format;
  bool operator==(const ColTypeNumber&) const = default;
};

// Keep the column as text.
struct ColTypeText {
  bool operator==(const ColTypeText&) const = default;
};

using ColTypeOverride = std::variant<ColTypeNumber, ColTypeText>;

}  // namespace velmora::view

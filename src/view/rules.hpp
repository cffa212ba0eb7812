#pragma once
// Row rules of a view: sorts, filters, group-by and the collapsed groups.
// Columns are always data column indices, never display positions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::view {

enum class SortDir : std::uint8_t { Asc = 0, Desc = 1 };

// A disabled key stays in the list but takes no part in sorting.
struct SortKey {
  std::size_t col = 0;
  SortDir dir = SortDir::Asc;
  bool enabled = true;
  bool operator==(const SortKey&) const = default;
};

struct GroupKey {
  std::size_t col = 0;
  bool enabled = true;
  bool operator==(const GroupKey&) const = default;
};

enum class FilterOp : std::uint8_t {
  Eq = 0,
  NotEq = 1,
  Lt = 2,
  Lte = 3,
  Gt = 4,
  Gte = 5,
  Between = 6,
  Contains = 7,
  NotContains = 8,
  StartsWith = 9,
  EndsWith = 10,
  IsNull = 11,
  IsNotNull = 12,
};
inline constexpr std::size_t kFilterOpCount = 13;

std::optional<FilterOp> filter_op_from_code(std::uint8_t code);
// The caption symbol: "=", "!=", ..., "between", "!contains", "is null", "not null".
std::string_view filter_op_symbol(FilterOp op);
// The variant identifier ("NotContains"), for persisted rules.
std::string_view filter_op_name(FilterOp op);
std::optional<FilterOp> filter_op_from_name(std::string_view name);

struct FilterRange {
  double lo = 0.0;
  double hi = 0.0;
  bool operator==(const FilterRange&) const = default;
};

// Alternatives in the order Num, Str, Range, None (the index is the kind).
using FilterValue = std::variant<double, std::string, FilterRange, std::monostate>;
enum class FilterValueKind : std::uint8_t { Num = 0, Str = 1, Range = 2, None = 3 };
inline FilterValueKind filter_value_kind(const FilterValue& v) {
  return static_cast<FilterValueKind>(v.index());
}

// Copies are deep (only Str owns memory). The defaulted equality is the one
// the job pump relies on: same variant, Str byte-equal, numbers compared as
// doubles, so a NaN operand never equals anything and -0 equals +0.
struct FilterRule {
  std::size_t col = 0;
  FilterOp op = FilterOp::Eq;
  FilterValue value = std::monostate{};
  bool enabled = true;
  bool operator==(const FilterRule&) const = default;
};

// A group's labels from the outermost level inwards; the key of the
// collapsed set. Only equality of whole paths matters.
using GroupPath = std::vector<std::string>;
using CollapsedSet = std::set<GroupPath>;

}  // namespace velmora::view

/*
 * Translates filter operators to and from stored numbers, names and caption symbols through one
 * constant table. A row's position is its operator's numeric value, so inserting or reordering
 * rows changes the meaning of every later code.
 */
#include "view/rules.hpp"

#include <array>

namespace velmora::view {
namespace {

struct OpInfo {
  std::string_view name;
  std::string_view symbol;
};

// Indexed by code.
constexpr std::array<OpInfo, kFilterOpCount> kOps{{
    {"Eq", "="},
    {"NotEq", "!="},
    {"Lt", "<"},
    {"Lte", "<="},
    {"Gt", ">"},
    {"Gte", ">="},
    {"Between", "between"},
    {"Contains", "contains"},
    {"NotContains", "!contains"},
    {"StartsWith", "starts"},
    {"EndsWith", "ends"},
    {"IsNull", "is null"},
    {"IsNotNull", "not null"},
}};

}  // namespace

std::optional<FilterOp> filter_op_from_code(std::uint8_t code) {
  if (code >= kFilterOpCount) return std::nullopt;
  return static_cast<FilterOp>(code);
}

// There is no bounds check here: a raw number must pass filter_op_from_code first.
std::string_view filter_op_symbol(FilterOp op) {
  return kOps[static_cast<std::size_t>(op)].symbol;
}

std::string_view filter_op_name(FilterOp op) {
  return kOps[static_cast<std::size_t>(op)].name;
}

// The match is exact and case-sensitive, so "eq" gives nullopt.
std::optional<FilterOp> filter_op_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kOps.size(); ++i)
    if (kOps[i].name == name) return static_cast<FilterOp>(i);
  return std::nullopt;
}

}  // namespace velmora::view

/*
 * Keeps the texts, input kind and result kind of the aggregate functions in one constant table and
 * answers lookups from it. The accessors index the table by a function's code, so its rows must
 * stand in the order of the enum; a row out of place would give one function another's texts and
 * kinds. Codes and names coming from outside are turned into functions here, and an unknown one
 * gives no value.
 */
#include "agg/agg_fn.hpp"

namespace velmora::agg {
namespace {

// The texts are views of string literals, so the views the accessors hand out stay valid for the
// whole run.
struct FnInfo {
  std::string_view name;
  std::string_view label;
  std::string_view short_code;
  std::string_view symbol;
  std::string_view description;
  AggInput input;
  AggResultKind result;
};

using In = AggInput;
using Out = AggResultKind;

// Indexed by code.
constexpr std::array<FnInfo, kAggFnCount> kInfo{{
    {"Sum", "Sum", "SUM", "Σ", "Total of the selected numeric cells", In::Numeric, Out::Number},
    {"Avg", "Average", "AVG", "μ", "Mean of the selected numeric cells", In::Numeric, Out::Number},
    {"Min", "Min", "MIN", "min", "Smallest selected numeric value", In::Numeric, Out::Number},
    {"Max", "Max", "MAX", "max", "Largest selected numeric value", In::Numeric, Out::Number},
    {"Range", "Range", "RANGE", "R", "Largest minus smallest selected value", In::Numeric,
     Out::Number},
    {"Count", "Count", "COUNT", "n", "Number of selected cells", In::AllCells, Out::Count},
    {"NullCount", "Nulls", "NULL", "ø", "Number of empty/blank selected cells", In::AllCells,
     Out::Count},
    {"NUniq", "Unique", "UNIQ", "UNIQ", "Number of distinct selected values", In::NumericAndText,
     Out::Count},
    {"Median", "Median", "MEDIAN", "Md", "Middle value when the selection is sorted", In::Numeric,
     Out::Number},
    {"Stddev", "Std Dev", "STDDEV", "σ",
     "How spread out the selected values are from their average", In::Numeric, Out::Number},
    {"P25", "P25", "P25", "P25", "Value below which 25% of the selection falls", In::Numeric,
     Out::Number},
    {"P75", "P75", "P75", "P75", "Value below which 75% of the selection falls", In::Numeric,
     Out::Number},
    {"P90", "P90", "P90", "P90", "Value below which 90% of the selection falls", In::Numeric,
     Out::Number},
    {"Mode", "Mode", "MODE", "Mo", "Most frequently occurring selected value", In::Numeric,
     Out::Number},
    {"MinLen", "Min Len", "MINLEN", "minL", "Fewest characters in a selected text value", In::Text,
     Out::Count},
    {"MaxLen", "Max Len", "MAXLEN", "maxL", "Most characters in a selected text value", In::Text,
     Out::Count},
}};

// Indexes without a range check, so `f` must be one of the declared functions. A raw number has to
// pass through agg_fn_from_code first.
const FnInfo& info(AggFn f) {
  return kInfo[agg_fn_code(f)];
}

}  // namespace

std::optional<AggFn> agg_fn_from_code(std::uint8_t code) {
  // With 16 functions, code 15 gives MaxLen and code 16 gives none.
  if (code >= kAggFnCount) return std::nullopt;
  return static_cast<AggFn>(code);
}

std::string_view agg_fn_label(AggFn f) {
  return info(f).label;
}
std::string_view agg_fn_short_code(AggFn f) {
  return info(f).short_code;
}
std::string_view agg_fn_symbol(AggFn f) {
  return info(f).symbol;
}
std::string_view agg_fn_description(AggFn f) {
  return info(f).description;
}
AggInput agg_fn_input(AggFn f) {
  return info(f).input;
}
AggResultKind agg_fn_result_kind(AggFn f) {
  return info(f).result;
}
std::string_view agg_fn_name(AggFn f) {
  return info(f).name;
}

// Compares the stored identifier exactly, including case: "Avg" is found, while the label
// "Average" and the short code "AVG" are not.
std::optional<AggFn> agg_fn_from_name(std::string_view name) {
  for (AggFn f : kAllAggFns)
    if (info(f).name == name) return f;
  return std::nullopt;
}

}  // namespace velmora::agg

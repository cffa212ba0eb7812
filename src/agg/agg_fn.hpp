#pragma once
// The aggregate functions the status bar and the group header rows show, with
// the texts under which the interface names them.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::agg {

// The code of a function is its position; it is also the order of the picker.
enum class AggFn : std::uint8_t {
  Sum,
  Avg,
  Min,
  Max,
  Range,
  Count,
  NullCount,
  NUniq,
  Median,
  Stddev,
  P25,
  P75,
  P90,
  Mode,
  MinLen,
  MaxLen,
};

inline constexpr std::size_t kAggFnCount = 16;

inline constexpr std::array<AggFn, kAggFnCount> kAllAggFns{
    AggFn::Sum,       AggFn::Avg,   AggFn::Min,    AggFn::Max,    AggFn::Range, AggFn::Count,
    AggFn::NullCount, AggFn::NUniq, AggFn::Median, AggFn::Stddev, AggFn::P25,   AggFn::P75,
    AggFn::P90,       AggFn::Mode,  AggFn::MinLen, AggFn::MaxLen};

// Which cells a function reads.
enum class AggInput : std::uint8_t {
  Numeric,         // non-null cells of numeric columns
  AllCells,        // every cell of every column in the rectangle
  NumericAndText,  // non-null cells of numeric and of text columns
  Text,            // non-null cells of text columns
};

// What a function yields when it has a value (any function may also be Empty).
enum class AggResultKind : std::uint8_t { Number, Count };

constexpr std::uint8_t agg_fn_code(AggFn f) {
  return static_cast<std::uint8_t>(f);
}
std::optional<AggFn> agg_fn_from_code(std::uint8_t code);

// "Average", "Std Dev", ...: the long form, for menus.
std::string_view agg_fn_label(AggFn f);
// "AVG", "STDDEV", ...: the compact form of the status bar.
std::string_view agg_fn_short_code(AggFn f);
// "μ", "σ", ...: the tightest form, for group header rows.
std::string_view agg_fn_symbol(AggFn f);
// One sentence for the function picker.
std::string_view agg_fn_description(AggFn f);
AggInput agg_fn_input(AggFn f);
AggResultKind agg_fn_result_kind(AggFn f);

// The variant identifier ("Sum", "NullCount", "NUniq"), under which lists of
// functions are stored in the preferences and the session file.
std::string_view agg_fn_name(AggFn f);
std::optional<AggFn> agg_fn_from_name(std::string_view name);

}  // namespace velmora::agg

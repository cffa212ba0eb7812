#pragma once
// Number texts of aggregate values: the status bar's slots and the grid's
// pinned group headers. Pure functions, main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "grid_state/layout_cache.hpp"

namespace velmora::ui {

// Kind byte of a column number profile: 0 floating-point, 1 integer, 2 not
// numeric or no single column.
inline constexpr std::uint8_t kAggKindFloat = 0;
inline constexpr std::uint8_t kAggKindInt = 1;
inline constexpr std::uint8_t kAggKindNone = 2;

// The shortest positional decimal text that reads back as exactly `v`
// ("1234.5678", "0.30000000000000004"); "NaN", "inf", "-inf" otherwise.
std::string shortest_number_text(double v);

// The display text of a Number aggregate: "," grouping, at most two decimals
// chosen from the column's fraction digits, "≈ 1.5T" from 10^12 on, and a
// leading "≈ " whenever the shown decimals do not hold the value exactly
// (NaN included). Never compact below 10^12, whatever the preferences say.
std::string agg_value_text(std::uint32_t frac_digits, std::uint8_t kind, double value);

// The text of `v` shortened to a budget of `budget` characters (the "≈ "
// prefix not counted): fewer decimals, then no grouping, then compact
// (1.2M) when the budget allows it. `profile` is the single selected
// column's number profile, if one is used. None when the value keeps the
// text it has (a non-finite value, or no form fits and compact is too wide).
std::optional<std::string> agg_budget_text(double v, int budget,
                                           const std::optional<grid::NumericShape>& profile);

}  // namespace velmora::ui

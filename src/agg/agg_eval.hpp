#pragma once
// The aggregate functions over collected cells. Each helper is exact about
// the order it reads values in where the result depends on it (the
// compensated sum, Mode's tie-break); everything else may run in parallel.
//
// NaN: Sum, Avg and Stddev give NaN when a NaN is among the values; Min, Max
// and Range ignore NaNs. For the percentiles NaN ranks above every number
// (the table's sort order), so a percentile whose ranks reach the NaNs is NaN.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "agg/agg_collect.hpp"
#include "agg/agg_fn.hpp"
#include "agg/agg_value.hpp"

namespace velmora::agg {

// Neumaier's compensated sum in the given order. Once the running sum leaves
// the finite range the compensation is meaningless: the result is the
// running sum itself (1 + inf is inf, inf - inf is NaN).
double compensated_sum(std::span<const double> values);

// Min and max ignoring NaN; NaN only when every value is NaN. Empty input: none.
struct MinMaxResult {
  double min = 0;
  double max = 0;
};
std::optional<MinMaxResult> nan_ignoring_min_max(std::span<const double> values);

// Distinct 64-bit patterns (0 and -0 differ; one NaN pattern counts once).
std::uint64_t distinct_values(std::span<const double> values);
// Distinct texts, byte-exact.
std::uint64_t distinct_texts(std::span<const std::string_view> texts);

// The value of each q in `qs` by linear interpolation between the nearest
// ranks of the values sorted ascending (NaN last). Empty input: none each.
std::vector<std::optional<double>> quantiles(std::span<const double> values,
                                             std::span<const double> qs);

// Sample standard deviation (divisor n - 1), plain sums; none below 2 values.
std::optional<double> sample_stddev(std::span<const double> values);

// The most frequent 64-bit pattern; among equals the one met first.
std::optional<double> mode_value(std::span<const double> values);

// Fewest and most characters (Unicode scalar values) among the texts.
struct LengthRange {
  std::uint64_t min = 0;
  std::uint64_t max = 0;
};
std::optional<LengthRange> text_length_range(std::span<const std::string_view> texts);

// One value per entry of `functions`, in order.
std::vector<AggValue> evaluate_aggregates(const CollectedCells& cells,
                                          std::span<const AggFn> functions);

}  // namespace velmora::agg

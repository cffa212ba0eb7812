/*
 * Pins how a cell value becomes a heat fraction from 0 to 1. heat_fraction takes a spec, a value
 * and the column's data range: bounds set in the spec replace those of the data, and the mode then
 * decides the mapping. cell_heat adds the cases without heat: no range, no number, a row outside
 * the spec's row span, or a NaN fraction. A case table covers the first function, and pointed
 * checks and a sweep over special values cover the second.
 */
#include "compute/heat_scale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace velmora::compute {
namespace {

using view::HeatMode;
using view::HeatSpec;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A bound left out, or passed as {}, is nullopt and leaves the data's own bound in force. NaN is
// different: it counts as a given override and replaces the bound.
HeatSpec spec_of(HeatMode mode, std::optional<double> min = std::nullopt,
                 std::optional<double> max = std::nullopt,
                 std::optional<double> mid = std::nullopt) {
  HeatSpec s;
  s.mode = mode;
  s.min = min;
  s.max = max;
  s.mid = mid;
  return s;
}

struct Case {
  const char* name;
  HeatSpec spec;
  double data_min;
  double data_max;
  double value;
  double want;  // NaN: the result must be NaN
};

TEST(HeatFraction, ModesOverridesAndEdges) {
  // Linear mode is (value - lo) / (hi - lo), clamped: 5 in 0..10 gives 0.5 and 12 gives 1. A range
  // that is empty or reversed gives 0, even for 100 on 7..7, so nothing is divided by a zero
  // width.
  const HeatSpec lin = spec_of(HeatMode::Linear);
  // Log mode places 10 in 1..100 at log(10) / log(100) = 0.5. It needs a lower bound above 0: with
  // 0 or -5 the linear mapping takes over, so 0 in -5..5 gives 0.5. A value under the lower bound,
  // such as 0.5 under 1, ends at 0.
  const HeatSpec log = spec_of(HeatMode::Log);
  // Diverging mode joins two linear halves at 0.5, with the centre of the range as the default
  // mid. With mid 0 over -10..20, the value -5 is halfway up the low half and gives 0.25, and 10
  // is halfway up the high half and gives 0.75.
  const HeatSpec div = spec_of(HeatMode::Diverging);
  // Overrides are kept even when they cross the data: min 200 against a data maximum of 100 makes
  // a reversed range, so 250 gives 0. A half without width goes to its own end: with mid 10 on
  // 0..10, both 11 and 1e9 give 1. A NaN value gives 1 there too, so NaN in does not always mean
  // NaN out.
  const std::vector<Case> cases = {
      {"linear middle", lin, 0, 10, 5, 0.5},
      {"linear below", lin, 0, 10, -3, 0},
      {"linear above", lin, 0, 10, 12, 1},
      {"linear empty range", lin, 7, 7, 7, 0},
      {"linear empty range above", lin, 7, 7, 100, 0},
      {"linear reversed range", lin, 10, 0, 5, 0},
      {"linear +inf", lin, 0, 10, kInf, 1},
      {"linear -inf", lin, 0, 10, -kInf, 0},
      {"linear nan value", lin, 0, 10, kNaN, kNaN},
      {"linear nan bound", lin, kNaN, 10, 5, kNaN},
      {"log middle", log, 1, 100, 10, 0.5},
      {"log value below lo is clamped first", log, 1, 100, 0.5, 0},
      {"log above", log, 1, 100, 1000, 1},
      {"log lo 0 falls back to linear", log, 0, 10, 5, 0.5},
      {"log negative lo falls back to linear", log, -5, 5, 0, 0.5},
      {"log empty range", log, 3, 3, 3, 0},
      {"log nan bounds fall back to linear", log, kNaN, kNaN, 5, kNaN},
      {"log nan override", spec_of(HeatMode::Log, kNaN), 1, 100, 10, kNaN},
      {"log nan value", log, 1, 100, kNaN, kNaN},
      {"diverging centre", div, 0, 10, 5, 0.5},
      {"diverging low end", div, 0, 10, 0, 0},
      {"diverging low half", div, 0, 10, 2.5, 0.25},
      {"diverging high half", div, 0, 10, 7.5, 0.75},
      {"diverging high end", div, 0, 10, 10, 1},
      {"diverging below range", div, 0, 10, -4, 0},
      {"diverging above range", div, 0, 10, 40, 1},
      {"diverging mid low", spec_of(HeatMode::Diverging, {}, {}, 0.0), -10, 20, -5, 0.25},
      {"diverging mid high", spec_of(HeatMode::Diverging, {}, {}, 0.0), -10, 20, 10, 0.75},
      {"diverging empty high half", spec_of(HeatMode::Diverging, {}, {}, 10.0), 0, 10, 11, 1},
      {"diverging empty high half far", spec_of(HeatMode::Diverging, {}, {}, 10.0), 0, 10, 1e9, 1},
      {"diverging empty low half", spec_of(HeatMode::Diverging, {}, {}, 10.0), 10, 20, 10, 0},
      {"diverging empty low half below", spec_of(HeatMode::Diverging, {}, {}, 10.0), 10, 20, 3, 0},
      {"diverging nan value", div, 0, 10, kNaN, kNaN},
      {"diverging nan value, empty high half", spec_of(HeatMode::Diverging, {}, {}, 10.0), 0, 10,
       kNaN, 1},
      {"diverging nan mid", spec_of(HeatMode::Diverging, {}, {}, kNaN), 0, 10, 5, kNaN},
      {"min override", spec_of(HeatMode::Linear, 50.0), 0, 100, 25, 0},
      {"min override middle", spec_of(HeatMode::Linear, 50.0), 0, 100, 75, 0.5},
      {"max override", spec_of(HeatMode::Linear, {}, 50.0), 0, 100, 25, 0.5},
      {"min above data max is kept", spec_of(HeatMode::Linear, 200.0), 0, 100, 250, 0},
      {"max below data min is kept", spec_of(HeatMode::Linear, {}, -10.0), 0, 100, 50, 0},
      {"both overrides", spec_of(HeatMode::Linear, 10.0, 20.0), 0, 100, 15, 0.5},
      {"log overrides", spec_of(HeatMode::Log, 10.0, 1000.0), 0, 5, 100, 0.5},
      {"diverging overrides centre", spec_of(HeatMode::Diverging, 0.0, 4.0), -100, 100, 1, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double got = heat_fraction(c.spec, c.value, c.data_min, c.data_max);
    // NaN compares unequal even to itself, so EXPECT_NEAR could not accept it.
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(got)) << got;
    } else {
      EXPECT_NEAR(got, c.want, 1e-12);
    }
  }
}

TEST(CellHeat, NoHeatCases) {
  const HeatSpec lin = spec_of(HeatMode::Linear);
  const buffer::ColumnRange range = buffer::MinMax{0, 10};
  EXPECT_EQ(cell_heat(lin, 3, range, 5.0), 0.5);
  EXPECT_EQ(cell_heat(lin, 3, std::nullopt, 5.0), std::nullopt) << "column without range";
  EXPECT_EQ(cell_heat(lin, 3, range, std::nullopt), std::nullopt) << "null or text cell";
  EXPECT_EQ(cell_heat(lin, 3, range, kNaN), std::nullopt) << "NaN fraction is no heat";
  // NaN bounds lead to a NaN fraction, which comes back as no heat.
  EXPECT_EQ(cell_heat(lin, 3, buffer::MinMax{kNaN, kNaN}, 5.0), std::nullopt);

  HeatSpec rows = lin;
  // The row span includes both ends: rows 2 and 4 get heat, rows 1 and 5 do not.
  rows.rows = std::pair<std::uint64_t, std::uint64_t>{2, 4};
  EXPECT_EQ(cell_heat(rows, 1, range, 5.0), std::nullopt);
  EXPECT_EQ(cell_heat(rows, 2, range, 5.0), 0.5);
  EXPECT_EQ(cell_heat(rows, 4, range, 5.0), 0.5);
  EXPECT_EQ(cell_heat(rows, 5, range, 5.0), std::nullopt);
}

// Whatever the values, bounds and overrides, the grid gets either no heat or
// a finite fraction in 0..1: never a NaN it could turn into an integer.
TEST(CellHeat, NeverHandsOutNaNOrOutOfRange) {
  // 1e308 is close to the largest double, so adding two of them overflows to infinity. The bounds
  // are drawn independently from this list, which also yields equal, reversed and infinite ranges.
  const std::vector<double> specials = {kNaN, kInf, -kInf, 0.0, -0.0, 1.0, -1.0, 5.0, 1e308};
  const std::vector<HeatMode> modes = {HeatMode::Linear, HeatMode::Log, HeatMode::Diverging};
  // Unset plus the nine specials makes ten choices per override, so the loops run 3 * 10 * 10 * 9
  // * 9 * 9 = 218,700 times. Another special value makes that grow quickly.
  std::vector<std::optional<double>> overrides = {std::nullopt};
  overrides.insert(overrides.end(), specials.begin(), specials.end());
  for (HeatMode mode : modes) {
    for (const auto& mid : overrides) {
      for (const auto& min : overrides) {
        // The maximum stays unset: hi already runs through the special values, so the upper bound
        // meets them anyway.
        const HeatSpec spec = spec_of(mode, min, std::nullopt, mid);
        for (double lo : specials) {
          for (double hi : specials) {
            for (double v : specials) {
              const std::optional<double> f = cell_heat(spec, 0, buffer::MinMax{lo, hi}, v);
              if (!f) continue;
              // Both comparisons are false for NaN, so this rejects NaN as well as values out of
              // range. ASSERT ends the test at the first bad combination instead of printing
              // thousands.
              ASSERT_TRUE(*f >= 0.0 && *f <= 1.0)
                  << *f << " mode " << int(mode) << " lo " << lo << " hi " << hi << " v " << v;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora::compute

#include "compute/heat_scale.hpp"

#include <cmath>

namespace velmora::compute {
namespace {

// a when x is below a, b when x is above b, otherwise x: a NaN x stays NaN.
double clamp_keep_nan(double x, double a, double b) {
  if (x < a) return a;
  if (x > b) return b;
  return x;
}

double linear(double value, double lo, double hi) {
  if (lo >= hi) return 0.0;
  return clamp_keep_nan((value - lo) / (hi - lo), 0.0, 1.0);
}

double logarithmic(double value, double lo, double hi) {
  // Both comparisons must hold, so a NaN bound falls back to linear.
  if (!(lo > 0.0 && lo < hi)) return linear(value, lo, hi);
  const double c = clamp_keep_nan(value, lo, hi);
  const double ln_lo = std::log(lo);
  return clamp_keep_nan((std::log(c) - ln_lo) / (std::log(hi) - ln_lo), 0.0, 1.0);
}

double diverging(double value, double lo, double hi, double mid) {
  if (value <= mid) {
    if (lo >= mid) return 0.0;
    return clamp_keep_nan((value - lo) * 0.5 / (mid - lo), 0.0, 0.5);
  }
  // Above the centre, and a NaN value too.
  if (mid >= hi) return 1.0;
  return clamp_keep_nan(0.5 + (value - mid) * 0.5 / (hi - mid), 0.5, 1.0);
}

}  // namespace

double heat_fraction(const view::HeatSpec& spec, double value, double data_min, double data_max) {
  const double lo = spec.min.value_or(data_min);
  const double hi = spec.max.value_or(data_max);
  switch (spec.mode) {
    case view::HeatMode::Linear:
      return linear(value, lo, hi);
    case view::HeatMode::Log:
      return logarithmic(value, lo, hi);
    case view::HeatMode::Diverging:
      return diverging(value, lo, hi, spec.mid.value_or((lo + hi) * 0.5));
  }
  return linear(value, lo, hi);
}

std::optional<double> cell_heat(const view::HeatSpec& spec, std::uint64_t display_position,
                                const buffer::ColumnRange& range, std::optional<double> value) {
  if (spec.rows && (display_position < spec.rows->first || display_position > spec.rows->second))
    return std::nullopt;
  if (!range || !value) return std::nullopt;
  const double f = heat_fraction(spec, *value, range->min, range->max);
  if (std::isnan(f)) return std::nullopt;
  return f;
}

}  // namespace velmora::compute

/*
 * Formats aggregate numbers, either at normal length or squeezed into a character budget. Both
 * paths choose a number of decimals, format with it, and then test whether those decimals still
 * hold the value exactly; if not, the text gets the approximation prefix. Very large or very tight
 * cases fall back to the compact form, which always carries the prefix.
 */
#include "panel_logic/agg_text.hpp"

#include <cmath>

#include "frame/float_text.hpp"
#include "grid_model/number_display.hpp"

namespace velmora::ui {
namespace {

constexpr std::string_view kApprox = "≈ ";

bool is_integral(double v) {
  return v - std::trunc(v) == 0.0;  // false for NaN and infinities
}

// round(v * 10^d) / 10^d == v, rounding halves away from zero.
bool exact_at(double v, int d) {
  // 0.25 passes with d = 2 (25 / 100) but not with d = 1, where 2.5 rounds to 3 and gives 0.3. NaN
  // equals nothing, so it never passes.
  const double p = std::pow(10.0, d);
  return std::round(v * p) / p == v;
}

std::string default_text(double v, int decimals, bool grouping) {
  return grid::format_cell_number(
      shortest_number_text(v), v, is_integral(v),
      grid::NumberDisplaySpec(decimals, grid::NumberFormatKind::Default, grouping));
}

std::string compact_text(double v) {
  return grid::format_cell_number(
      shortest_number_text(v), v, is_integral(v),
      grid::NumberDisplaySpec(1, grid::NumberFormatKind::Compact, false));
}

std::string approx(std::string text) {
  return std::string(kApprox) + text;
}

}  // namespace

std::string shortest_number_text(double v) {
  char buf[frame::kFloatTextMax];
  char* end = frame::write_round_trip_float(buf, v);
  // The returned end pointer sets the length, so the buffer needs no terminator.
  return std::string(buf, end);
}

std::string agg_value_text(std::uint32_t frac_digits, std::uint8_t kind, double value) {
  const bool integral = is_integral(value);
  const int fd = static_cast<int>(std::min<std::uint32_t>(frac_digits, 2));
  int d = 0;
  if (kind >= kAggKindNone)
    d = integral ? 0 : 2;
  else
    d = (!integral && frac_digits == 0) ? 2 : fd;
  // Infinities take this branch too. NaN compares false and gets its prefix from the exactness
  // test below.
  if (std::fabs(value) >= 1e12) return approx(compact_text(value));
  std::string text = default_text(value, d, true);
  if (!exact_at(value, d)) return approx(std::move(text));
  return text;
}

std::optional<std::string> agg_budget_text(double v, int budget,
                                           const std::optional<grid::NumericShape>& profile) {
  // An overflowed sum or a NaN spread has no digit count; it keeps its text.
  if (!std::isfinite(v)) return std::nullopt;
  long long int_digits = 0;
  long long frac_digits = 2;
  long long sign = v < 0 ? 1 : 0;
  if (profile) {
    int_digits = profile->int_digits;
    frac_digits = profile->frac_digits;
    sign = profile->sign != 0 ? 1 : 0;
  } else {
    const double t = std::trunc(std::fabs(v));
    // Below 1 there is still one digit, the zero, and log10(0) has to be avoided.
    int_digits = t < 1.0 ? 1 : static_cast<long long>(std::floor(std::log10(t))) + 1;
  }
  // Separators needed: 1234567 has seven digits and takes two. Numbers of up to four digits are
  // not grouped.
  const long long groups = int_digits >= 5 ? (int_digits - 1) / 3 : 0;
  // Decimals wider than the budget can never fit; start below it.
  long long d = std::min<long long>(frac_digits, std::max(budget, 0));
  // For each count of decimals, grouping is given up before a decimal is. 1234567.891 without a
  // profile needs 7 + 2 + 3 = 12 characters: budget 14 keeps both, budget 11 drops the grouping
  // (10), budget 9 leaves one decimal without grouping (9), and budget 6 goes to the compact form.
  for (; d >= 0; --d) {
    // The extra character is the decimal point.
    const long long frac = d > 0 ? d + 1 : 0;
    bool grouping = false;
    if (sign + int_digits + groups + frac <= budget)
      grouping = int_digits >= 5;
    else if (sign + int_digits + frac > budget)
      continue;
    const int decimals = static_cast<int>(d);
    std::string text = default_text(v, decimals, grouping);
    if (!exact_at(v, decimals)) return approx(std::move(text));
    return text;
  }
  // A negative number needs one more character, so its compact form starts at budget 7.
  if (budget >= 6 + sign) return approx(compact_text(v));
  return std::nullopt;
}

}  // namespace velmora::ui

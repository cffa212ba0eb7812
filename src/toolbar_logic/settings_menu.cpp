/*
 * Turns a scale factor into percent text and back, and keeps a scale inside its range.
 * percent_drag_parse strips the signs and spaces, has plain_decimal check the shape of the whole
 * text, and only then lets std::from_chars compute the value. The result is not limited to a range
 * there: settle_scale does that with the lo and hi it is given, which the two field records hold.
 */
#include "toolbar_logic/settings_menu.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "core/sat_cast.hpp"
#include "core/unicode.hpp"

namespace velmora::ui {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Digits with an optional point (at least one digit), then an optional
// exponent with at least one digit; nothing else.
bool plain_decimal(std::string_view s) {
  // digits counts both sides of the point together, so "12." and ".5" pass while "." fails.
  std::size_t i = 0, digits = 0;
  while (i < s.size() && is_digit(s[i]))
    ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i]))
      ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < s.size() && is_digit(s[i]))
      ++i, ++exp;
    // An exponent mark must be followed by a digit: "1e" and "1e+" are refused.
    if (exp == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::string percent_drag_format(double value) {
  return fmt::format("{}%", sat_cast<std::int64_t>(std::round(value * 100.0)));
}

std::optional<double> percent_drag_parse(std::string_view text) {
  std::string_view s = trim_white_space(text);
  while (!s.empty() && s.back() == '%')
    s.remove_suffix(1);
  // Trimmed a second time for the space that stood before the sign: "125 %" becomes "125 " and
  // then "125". A "%" behind that space stays, so "5 % %" is refused.
  s = trim_white_space(s);
  bool negative = false;
  // The sign is taken off here because std::from_chars accepts no leading "+". Only one is
  // removed, so "+-5" fails the check below.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Needed before std::from_chars, which would itself accept "inf" and "nan".
  if (!plain_decimal(s)) return std::nullopt;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // "1e999" has a valid shape but ends here, as it is out of range for a double.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return (negative ? -v : v) / 100.0;
}

float settle_scale(double candidate, float current, float lo, float hi) {
  // Must come before the limits: both comparisons are false for NaN, which would otherwise reach
  // the cast.
  if (!std::isfinite(candidate)) return std::isfinite(current) ? current : 1.0f;
  if (candidate < lo) return lo;
  if (candidate > hi) return hi;
  return static_cast<float>(candidate);
}

const ScaleField& ui_size_field() {
  static const ScaleField f{
      "UI Size", 0.8f, 2.0f, 0.01f,
      "Scales the whole interface, including the table, from the platform's own display scale. "
      "A correction for when the OS-reported scale doesn't match your screen \u2014 not "
      "table-text zoom, which stays on Ctrl+/Ctrl-. Applies immediately. Default 100%."};
  return f;
}

const ScaleField& text_size_field() {
  static const ScaleField f{
      "Text Size", 0.6f, 2.0f, 0.01f,
      "Zooms the table's own text and row height, independent of UI Size \u2014 the same value "
      "as Ctrl+/Ctrl-/Ctrl+scroll over the grid. Default 100%."};
  return f;
}

}  // namespace velmora::ui

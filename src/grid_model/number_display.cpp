#include "grid_model/number_display.hpp"

#include <fmt/format.h>

namespace velmora::grid {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Groups the run of digits that `text` starts with and keeps the rest (a
// fraction, or the letters of "inf"/"nan") as it is.
std::string group_leading_digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_digit(text[n]))
    ++n;
  std::string out = group_thousands(text.substr(0, n));
  out.append(text.substr(n));
  return out;
}

std::string with_grouping(std::string_view text) {
  if (!text.empty() && text.front() == '-') return "-" + group_leading_digits(text.substr(1));
  return group_leading_digits(text);
}

// Exactly `decimals` fraction digits. fmt stops writing digits once the
// exact binary value is exhausted (beyond 767 significant digits every
// further digit is zero), so the missing ones are zeros.
std::string fixed(double x, int decimals) {
  std::string s = fmt::format("{:.{}f}", x, decimals);
  if (decimals == 0) return s;
  const std::size_t dot = s.find('.');
  if (dot == std::string::npos) return s;  // nan, inf
  const std::size_t have = s.size() - dot - 1;
  if (have < static_cast<std::size_t>(decimals))
    s.append(static_cast<std::size_t>(decimals) - have, '0');
  return s;
}

std::string compact(double x) {
  const double a = x < 0 ? -x : x;
  if (a >= 1e12) return fmt::format("{:.1f}T", x / 1e12);
  if (a >= 1e9) return fmt::format("{:.1f}B", x / 1e9);
  if (a >= 1e6) return fmt::format("{:.1f}M", x / 1e6);
  if (a >= 1e3) return fmt::format("{:.1f}K", x / 1e3);
  return fmt::format("{:.1f}", x);
}

// "1.2e+04" -> "1.2e4", "1.2e-04" -> "1.2e-4".
std::string exponent(double x) {
  std::string s = fmt::format("{:.1e}", x);
  const std::size_t e = s.find('e');
  if (e == std::string::npos) return s;  // nan, inf
  std::string out = s.substr(0, e + 1);
  std::size_t i = e + 1;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') out.push_back('-');
    ++i;
  }
  while (i + 1 < s.size() && s[i] == '0')
    ++i;
  out.append(s, i);
  return out;
}

}  // namespace

std::string group_thousands(std::string_view digits) {
  std::string out;
  if (digits.empty()) return out;
  out.reserve(digits.size() + digits.size() / 3);
  out.push_back(digits[0]);
  for (std::size_t i = 1; i < digits.size(); ++i) {
    if ((digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string format_cell_number(std::string_view raw, std::optional<double> number, bool integral,
                               NumberDisplaySpec spec) {
  if (!number) return {};
  const double x = *number + 0.0;  // -0.0 becomes 0.0
  switch (spec.mode()) {
    case NumberFormatKind::Default: {
      const std::int32_t decimals = spec.decimals();
      if (decimals == 0 && integral) {
        if (!spec.thousands()) return std::string(raw);
        return with_grouping(raw);
      }
      if (decimals < 0 || decimals > NumberDisplaySpec::kMaxDecimals)
        return std::string(kOverflowText);
      std::string text = fixed(x, decimals);
      return spec.thousands() ? with_grouping(text) : text;
    }
    case NumberFormatKind::Compact:
      return compact(x);
    case NumberFormatKind::Exponent:
      return exponent(x);
    case NumberFormatKind::Overflow:
      return std::string(kOverflowText);
  }
  return std::string(kOverflowText);
}

}  // namespace velmora::grid

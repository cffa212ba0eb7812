/*
 * Turns a whole text into a number or returns none. Both parsers strip one sign themselves, pass
 * the rest to a from_chars routine and refuse the text unless every byte was consumed.
 * is_integer_text checks digits only, so it can accept a text whose value parse_int64 finds out of
 * range.
 */
#include "frame/field_parse.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <fast_float/fast_float.h>

namespace velmora::frame {

std::optional<std::int64_t> parse_int64(std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  bool neg = false;
  if (p != end && (*p == '+' || *p == '-')) {
    neg = *p == '-';
    ++p;
  }
  if (p == end || end - p > 19) {
    // More than 19 digits only fits with leading zeros; let from_chars decide.
    if (p == end) return std::nullopt;
  }
  std::uint64_t mag = 0;
  auto r = std::from_chars(p, end, mag);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  constexpr std::uint64_t kMaxPos =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (neg) {
    // The negative side reaches one further: magnitude 9223372036854775808 is the smallest int64.
    // Subtracting in unsigned arithmetic avoids the overflow that negating it as a signed value
    // would cause.
    if (mag > kMaxPos + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - mag);
  }
  if (mag > kMaxPos) return std::nullopt;
  return static_cast<std::int64_t>(mag);
}

bool is_integer_text(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

namespace {
// Folds ASCII letters of a only, so lower must already be in lower case.
bool iequals(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}
}  // namespace

std::optional<double> parse_float64(std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  bool neg = false;
  if (p != end && (*p == '+' || *p == '-')) {
    neg = *p == '-';
    ++p;
  }
  if (p == end) return std::nullopt;
  std::string_view rest(p, static_cast<std::size_t>(end - p));
  // Words are matched whole here, and a second sign, as in +-1, ends as none before from_chars
  // sees it.
  if (!((*p >= '0' && *p <= '9') || *p == '.')) {
    if (iequals(rest, "inf") || iequals(rest, "infinity")) {
      return neg ? -std::numeric_limits<double>::infinity()
                 : std::numeric_limits<double>::infinity();
    }
    if (iequals(rest, "nan")) return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
  }
  double v = 0;
  auto r = fast_float::from_chars(p, end, v, fast_float::chars_format::general);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  // Negating the result keeps the sign of -0.
  return neg ? -v : v;
}

}  // namespace velmora::frame

/*
 * Interprets go-to text as a row, a relative move, a percentage, a column or a row:column pair;
 * typed rows count from 1, returned ones from 0. parse_goto_input tests the forms in a fixed
 * order, and text with a colon, a closing percent sign or a leading sign is settled by that form,
 * even when malformed. Bare names and the part after a colon go to find_goto_column. Rows past the
 * end are clamped, but every form that asks for a row fails on an empty table.
 */
#include "search/goto_input.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/sat_cast.hpp"
#include "core/unicode.hpp"

namespace velmora::search {

namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view s) {
  if (!all_digits(s)) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Digits too large for 64 bits end here as an error instead of wrapping.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Optional sign, then digits; fits in a signed 64-bit integer.
std::optional<std::int64_t> parse_signed(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  std::optional<std::uint64_t> mag = parse_unsigned(s);
  if (!mag) return std::nullopt;
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  if (negative) {
    if (*mag > kMax + 1) return std::nullopt;
    // The lowest value has a magnitude one above the maximum, so it cannot be made by negating a
    // positive int64 and is returned directly.
    return *mag == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                            : -static_cast<std::int64_t>(*mag);
  }
  if (*mag > kMax) return std::nullopt;
  return static_cast<std::int64_t>(*mag);
}

std::optional<double> parse_decimal(std::string_view s) {
  // from_chars accepts a minus but not a plus, so a single plus is removed first.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Checked before the range error, because from_chars still reports where the number ended;
  // trailing characters are refused either way.
  if (p != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // strtod gives the overflow (+-HUGE_VAL) or underflow (about 0) value.
    std::string copy(s);
    return std::strtod(copy.c_str(), nullptr);
  }
  if (ec != std::errc()) return std::nullopt;
  return v;
}

// current + delta clamped to 0 .. last.
std::uint64_t moved(std::uint64_t current, __int128 delta, std::uint64_t last) {
  // 128 bits hold the sum before clamping: row 3 moved by -10 gives -7, which becomes 0.
  __int128 r = static_cast<__int128>(current) + delta;
  if (r < 0) return 0;
  if (r > static_cast<__int128>(last)) return last;
  return static_cast<std::uint64_t>(r);
}

grid::GotoRequest row_only(std::uint64_t row) {
  grid::GotoRequest g;
  g.row = row;
  return g;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    // Only A-Z is folded; bytes of other letters must match exactly, so "É" and "é" differ.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> find_goto_column(std::span<const std::size_t> visible,
                                            std::span<const std::string> names,
                                            std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (t.empty()) return std::nullopt;
  std::string_view digits = t[0] == '+' ? t.substr(1) : t;
  if (std::optional<std::uint64_t> k = parse_unsigned(digits)) {
    // A number is a position among the visible columns: with `visible` {4, 7}, "2" returns 7. One
    // out of range fails without being tried as a name.
    if (*k >= 1 && *k <= visible.size()) return visible[*k - 1];
    return std::nullopt;
  }
  for (std::size_t c : visible) {
    if (c < names.size() && ascii_iequal(names[c], t)) return c;
  }
  // Then the hidden columns: a go-to that names one still goes to its row.
  // Every visible match was taken above, so the first match here is hidden.
  for (std::size_t c = 0; c < names.size(); ++c) {
    if (ascii_iequal(names[c], t)) return c;
  }
  return std::nullopt;
}

std::optional<grid::GotoRequest> parse_goto_input(std::string_view text, std::uint64_t row_count,
                                                  std::uint64_t current,
                                                  std::span<const std::string> names,
                                                  std::span<const std::size_t> visible) {
  std::string_view t = trim_white_space(text);
  if (t.empty()) return std::nullopt;
  const std::uint64_t last = row_count == 0 ? 0 : row_count - 1;

  // Splits at the first colon, so a column name after it may contain more colons.
  if (std::size_t colon = t.find(':'); colon != std::string_view::npos) {
    grid::GotoRequest g;
    std::string_view left = trim_white_space(t.substr(0, colon));
    // With nothing before the colon the row stays unset, which lets ":name" work on an empty
    // table.
    if (!left.empty()) {
      std::optional<std::int64_t> n = parse_signed(left);
      if (!n || *n <= 0 || row_count == 0) return std::nullopt;
      g.row = std::min<std::uint64_t>(static_cast<std::uint64_t>(*n) - 1, last);
    }
    g.column = find_goto_column(visible, names, t.substr(colon + 1));
    if (!g.column) return std::nullopt;
    return g;
  }

  // Tested before the leading sign, so "+50%" is an absolute position and not a move.
  if (t.back() == '%') {
    std::optional<double> p = parse_decimal(trim_white_space(t.substr(0, t.size() - 1)));
    if (!p || row_count == 0) return std::nullopt;
    // Scales the last index, not the row count: with 10 rows, 50% gives 4.5, rounded to index 5,
    // and 100% gives index 9.
    double r = std::round(static_cast<double>(last) * (*p / 100.0));  // halves away from zero
    // from_chars also reads "nan", and zero times infinity gives NaN; both land on row 0, as
    // negative percentages do.
    if (std::isnan(r) || r < 0) r = 0;
    return row_only(std::min<std::uint64_t>(sat_cast<std::uint64_t>(r), last));
  }

  if (t[0] == '+' || t[0] == '-') {
    std::optional<std::int64_t> n = parse_signed(trim_white_space(t.substr(1)));
    if (!n || row_count == 0) return std::nullopt;
    // The rest may carry its own sign, so "--5" moves forward by 5. Widening before negating keeps
    // the lowest int64 from overflowing.
    __int128 delta = t[0] == '+' ? static_cast<__int128>(*n) : -static_cast<__int128>(*n);
    return row_only(moved(current, delta, last));
  }

  // Only pure digits before the sign count as a move ("10-" goes back 10); a name such as "a-"
  // continues to the column lookup.
  if (t.size() > 1 && (t.back() == '+' || t.back() == '-') &&
      all_digits(t.substr(0, t.size() - 1))) {
    std::optional<std::uint64_t> n = parse_unsigned(t.substr(0, t.size() - 1));
    if (!n || row_count == 0) return std::nullopt;
    __int128 delta = t.back() == '+' ? static_cast<__int128>(*n) : -static_cast<__int128>(*n);
    return row_only(moved(current, delta, last));
  }

  if (all_digits(t)) {
    // Digits that overflow 64 bits fall through and are tried as a column name.
    if (std::optional<std::uint64_t> n = parse_unsigned(t)) {
      if (*n == 0 || row_count == 0) return std::nullopt;
      return row_only(std::min<std::uint64_t>(*n - 1, last));
    }
  }

  std::optional<std::size_t> col = find_goto_column(visible, names, t);
  if (!col) return std::nullopt;
  grid::GotoRequest g;
  g.column = col;
  return g;
}

}  // namespace velmora::search

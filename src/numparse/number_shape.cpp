#include "numparse/number_shape.hpp"

#include <limits>
#include <string>
#include <system_error>

#include <fast_float/fast_float.h>

#include "core/unicode.hpp"

namespace velmora::numparse::detail {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_ascii_space(unsigned char c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// Most cells start and end in a digit or sign: skip the Unicode lookups then.
std::string_view trim(std::string_view s) {
  if (!s.empty()) {
    auto first = static_cast<unsigned char>(s.front());
    auto last = static_cast<unsigned char>(s.back());
    if (first < 0x80 && last < 0x80 && !is_ascii_space(first) && !is_ascii_space(last)) return s;
  }
  return trim_white_space(s);
}

bool valid_groups(std::string_view int_part, char sep) {
  std::size_t len = 0;
  bool first = true;
  for (char c : int_part) {
    if (c != sep) {
      ++len;
      continue;
    }
    if (first ? (len == 0 || len > 3) : len != 3) return false;
    first = false;
    len = 0;
  }
  return len == 3;  // only called when a separator was seen: this is a later group
}

double apply_sign(const Shape& n, double v) {
  return n.negative ? -v : v;
}

}  // namespace

std::optional<Shape> scan(std::string_view text, NumberFormat f) {
  std::string_view s = trim(text);
  if (s.empty()) return std::nullopt;
  Shape out;
  std::size_t p = 0;
  if (s[0] == '+' || s[0] == '-') {
    out.negative = s[0] == '-';
    p = 1;
  }
  if (p == s.size()) return std::nullopt;
  const auto dec = static_cast<char>(f.decimal);
  const auto sep = static_cast<char>(f.thousands);
  std::size_t dec_at = std::string_view::npos;
  std::size_t last_sep = std::string_view::npos;
  std::size_t seps = 0;
  for (std::size_t i = p; i < s.size(); ++i) {
    const char c = s[i];
    if (is_digit(c)) continue;
    // The decimal byte is tested first: with equal separators every
    // occurrence is a decimal separator.
    if (c == dec) {
      if (dec_at != std::string_view::npos) return std::nullopt;
      dec_at = i;
    } else if (f.has_thousands && c == sep) {
      last_sep = i;
      ++seps;
    } else {
      return std::nullopt;
    }
  }
  const std::size_t int_end = dec_at == std::string_view::npos ? s.size() : dec_at;
  if (int_end == p) return std::nullopt;  // ".5", "-.5"
  if (last_sep != std::string_view::npos) {
    if (last_sep > int_end) return std::nullopt;  // grouping byte in the fraction
    out.grouped = true;
  }
  out.int_part = s.substr(p, int_end - p);
  out.int_digits = out.int_part.size() - seps;
  if (dec_at != std::string_view::npos) out.frac = s.substr(dec_at + 1);
  if (out.grouped && !valid_groups(out.int_part, sep)) return std::nullopt;
  return out;
}

bool whole(const Shape& n) {
  for (char c : n.frac) {
    if (c != '0') return false;
  }
  return true;
}

namespace {

// Magnitude of the integer digits when it has at most 19 significant digits
// (below 10^19, so it fits uint64).
std::optional<std::uint64_t> magnitude(const Shape& n, NumberFormat f) {
  const auto sep = static_cast<char>(f.thousands);
  std::uint64_t mag = 0;
  std::size_t significant = 0;
  for (char c : n.int_part) {
    if (n.grouped && c == sep) continue;
    if (significant == 0 && c == '0') continue;
    if (++significant > 19) return std::nullopt;
    mag = mag * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return mag;
}

constexpr std::uint64_t kMaxPos = std::numeric_limits<std::int64_t>::max();

bool in_int64(const Shape& n, std::uint64_t mag) {
  return mag <= (n.negative ? kMaxPos + 1 : kMaxPos);
}

}  // namespace

std::optional<std::int64_t> exact_integer(const Shape& n, NumberFormat f) {
  if (!whole(n)) return std::nullopt;
  std::optional<std::uint64_t> mag = magnitude(n, f);
  if (!mag || !in_int64(n, *mag)) return std::nullopt;
  if (n.negative) return static_cast<std::int64_t>(0 - *mag);  // two's complement, -2^63 included
  return static_cast<std::int64_t>(*mag);
}

bool fits_int64(const Shape& n, NumberFormat f) {
  if (!whole(n)) return false;
  // Up to 18 digits always fit.
  if (n.int_digits <= 18) return true;
  std::optional<std::uint64_t> mag = magnitude(n, f);
  return mag && in_int64(n, *mag);
}

double to_double(const Shape& n, NumberFormat f) {
  double v = 0;
  fast_float::from_chars_result r;
  if (!n.grouped) {
    // The unsigned text is already "digits[<decimal>digits]": parse in place
    // ("5." as "5").
    const char* first = n.int_part.data();
    const char* last = n.frac.empty() ? first + n.int_part.size() : n.frac.data() + n.frac.size();
    r = fast_float::from_chars_advanced(
        first, last, v,
        fast_float::parse_options(fast_float::chars_format::fixed, static_cast<char>(f.decimal)));
  } else {
    // Digits without the grouping bytes, then "." and the fraction.
    char local[128];
    std::string heap;
    const std::size_t need = n.int_part.size() + 1 + n.frac.size();
    char* buf = local;
    if (need > sizeof local) {
      heap.resize(need);
      buf = heap.data();
    }
    const auto sep = static_cast<char>(f.thousands);
    std::size_t len = 0;
    for (char c : n.int_part) {
      if (c != sep) buf[len++] = c;
    }
    if (!n.frac.empty()) {
      buf[len++] = '.';
      for (char c : n.frac)
        buf[len++] = c;
    }
    r = fast_float::from_chars(buf, buf + len, v, fast_float::chars_format::fixed);
  }
  if (r.ec == std::errc::result_out_of_range) {
    // Some versions report the range instead of giving the rounded value:
    // overflow needs a non-zero integer digit, anything else is underflow.
    bool big = false;
    for (char c : n.int_part)
      big = big || (c >= '1' && c <= '9');
    v = big ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return apply_sign(n, v);
}

}  // namespace velmora::numparse::detail

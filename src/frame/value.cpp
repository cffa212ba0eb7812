#include "frame/value.hpp"

#include <charconv>
#include <cmath>

#include "frame/float_text.hpp"

namespace velmora::frame {

namespace {

bool is_whole(double v) {
  return std::isfinite(v) && std::trunc(v) == v;
}

std::string chars(double v, std::chars_format fmt) {
  char buf[kFloatTextMax];
  auto r = std::to_chars(buf, buf + kFloatTextMax, v, fmt);
  return std::string(buf, r.ptr);
}

std::string chars(double v, std::chars_format fmt, int precision) {
  char buf[kFloatTextMax];
  auto r = std::to_chars(buf, buf + kFloatTextMax, v, fmt, precision);
  return std::string(buf, r.ptr);
}

// "1.2346e+08" -> "1.2346e8", "1.5e-07" -> "1.5e-7": no plus sign, no leading
// zeros in the exponent.
std::string tidy_exponent(std::string s) {
  std::size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string out = s.substr(0, e + 1);
  std::size_t i = e + 1;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') out += '-';
    ++i;
  }
  while (i + 1 < s.size() && s[i] == '0')
    ++i;
  out.append(s, i, std::string::npos);
  return out;
}

}  // namespace

std::string round_trip_float(double v) {
  char buf[kFloatTextMax];
  return std::string(buf, write_round_trip_float(buf, v));
}

std::string shortest_float(double v) {
  if (!std::isfinite(v)) return display_float(v);
  // Without a format, to_chars picks the shorter of the positional and the
  // exponent form, each with the fewest digits that read back exactly.
  char buf[kFloatTextMax];
  auto r = std::to_chars(buf, buf + kFloatTextMax, v);
  return tidy_exponent(std::string(buf, r.ptr));
}

std::string display_float(double v) {
  double mag = std::fabs(v);
  if (is_whole(v) && mag < 999999.0) return chars(v, std::chars_format::fixed, 1);
  std::string s = round_trip_float(v);
  if (s.size() <= 9) {
    if (is_whole(v)) return tidy_exponent(chars(v, std::chars_format::scientific));
    return s;
  }
  if (mag >= 0.000001 && mag <= 999999.0) {
    std::string f = chars(v, std::chars_format::fixed, 6);
    while (f.back() == '0')
      f.pop_back();
    if (f.back() == '.') f.push_back('0');
    return f;
  }
  return tidy_exponent(chars(v, std::chars_format::scientific, 4));
}

std::string display_text(const Value& v) {
  struct Visit {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int64_t i) const {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, i);
      return std::string(buf, r.ptr);
    }
    std::string operator()(double d) const { return display_float(d); }
    std::string operator()(std::string_view s) const { return std::string(s); }
  };
  return std::visit(Visit{}, v);
}

std::string exact_float(double v) {
  std::string shown = display_float(v);
  if (!std::isfinite(v)) return shown;
  // The display cuts digits only on its long path; where it reads back as v
  // it is kept, so a whole number stays "12.0" and a small one "0.0001".
  double back = 0;
  auto r = std::from_chars(shown.data(), shown.data() + shown.size(), back);
  if (r.ec == std::errc() && r.ptr == shown.data() + shown.size() && back == v) return shown;
  return shortest_float(v);
}

std::string exact_text(const Value& v) {
  if (const auto* d = std::get_if<double>(&v)) return exact_float(*d);
  return display_text(v);
}

}  // namespace velmora::frame

/*
 * Turns version text into a SemVer, writes it back and orders two of them. The parser cuts the
 * text from its right end: build metadata, then the pre-release, then three numbers from what is
 * left. Malformed text yields an empty optional. The order relies on what the parser has checked,
 * such as pre-release numbers without leading zeros, so a SemVer filled in by other means has to
 * keep the same rules.
 */
#include "update/semver.hpp"

#include <charconv>

namespace velmora::update {
namespace {

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool is_ident_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// "0" passes and "01" does not. A value past 64 bits, such as 18446744073709551616, makes
// from_chars report an error, so it gives none instead of wrapping.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Splits at dots; every identifier non-empty and of [0-9A-Za-z-].
std::optional<std::vector<std::string>> parse_idents(std::string_view s, bool numeric_no_zero) {
  std::vector<std::string> out;
  while (true) {
    auto dot = s.find('.');
    std::string_view id = s.substr(0, dot);
    // Catches an empty list, a leading or trailing dot and a double dot: "a..b" fails on its
    // second round.
    if (id.empty()) return std::nullopt;
    for (char c : id)
      if (!is_ident_char(c)) return std::nullopt;
    // Binds pure digits only: with the flag set "01" is refused, while "0" and "01a" pass.
    if (numeric_no_zero && is_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
    out.emplace_back(id);
    // Must come before the remove_prefix: npos + 1 wraps to 0, and the loop would read the same
    // identifier for ever.
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return out;
}

// Numeric identifiers compare numerically and rank below alphanumeric ones.
std::strong_ordering compare_ident(const std::string& a, const std::string& b) {
  bool an = is_digits(a), bn = is_digits(b);
  // Lengths stand in for a conversion, so numbers too long for 64 bits still order: "9" is below
  // "10" because it has fewer digits.
  if (an && bn) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros in pre
    return a.compare(b) <=> 0;
  }
  if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (auto c = compare_ident(a[i], b[i]); c != 0) return c;
  // With a shared prefix the longer list is greater: "beta" ranks below "beta.0".
  return a.size() <=> b.size();
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // The '+' is cut first because build identifiers may hold hyphens: in "1.0.0+a-b" the '-' starts
  // no pre-release.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    auto b = parse_idents(core.substr(plus + 1), false);
    if (!b) return std::nullopt;
    v.build = std::move(*b);
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    auto p = parse_idents(core.substr(dash + 1), true);
    if (!p) return std::nullopt;
    v.pre = std::move(*p);
    core = core.substr(0, dash);
  }
  std::uint64_t* parts[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    auto n = parse_number(core.substr(0, dot));
    if (!n) return std::nullopt;
    *parts[i] = *n;
    core = i < 2 ? core.substr(dot + 1) : std::string_view();
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i)
    s += (i == 0 ? "-" : ".") + pre[i];
  for (std::size_t i = 0; i < build.size(); ++i)
    s += (i == 0 ? "+" : ".") + build[i];
  return s;
}

std::strong_ordering operator<=>(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release outranks its own pre-releases: 0.3.1 is above 0.3.1-beta.0.
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = compare_lists(a.pre, b.pre); c != 0) return c;
  // Build identifiers may carry leading zeros: compare numeric ones by value.
  for (std::size_t i = 0; i < a.build.size() && i < b.build.size(); ++i) {
    const std::string& x = a.build[i];
    const std::string& y = b.build[i];
    if (is_digits(x) && is_digits(y)) {
      // An all-zero identifier has no non-zero digit, so npos is clamped to the size and the
      // stripped text is empty, which sorts below every other number.
      auto xs = x.substr(std::min(x.find_first_not_of('0'), x.size()));
      auto ys = y.substr(std::min(y.find_first_not_of('0'), y.size()));
      if (xs.size() != ys.size()) return xs.size() <=> ys.size();
      if (auto c = xs.compare(ys) <=> 0; c != 0) return c;
      if (auto c = x.compare(y) <=> 0; c != 0) return c;  // "01" vs "1": still distinct
    } else if (auto c = compare_ident(x, y); c != 0) {
      return c;
    }
  }
  return a.build.size() <=> b.build.size();
}

}  // namespace velmora::update

// Number parsing against a plain reference written from the grammar: an
// optional sign, integer digits (grouped in threes after a first group of one
// to three when the format groups), an optional decimal separator and
// fraction digits, white space around. The value must be the correctly
// rounded double (strtod), the integer exact when whole and within int64.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/unicode.hpp"
#include "fuzz_input.hpp"
#include "numparse/parse_number.hpp"

using namespace velmora;
using numparse::NumberFormat;

namespace {

struct Reference {
  double value;
  std::optional<std::int64_t> integer;
};

std::optional<Reference> reference(std::string_view text, NumberFormat f) {
  std::string_view s = trim_white_space(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  std::string digits;  // integer digits, then '.', then fraction digits
  std::string frac;
  std::vector<std::size_t> groups{0};
  bool in_frac = false, grouped = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      (in_frac ? frac : digits) += c;
      if (!in_frac) ++groups.back();
    } else if (c == static_cast<char>(f.decimal) && !in_frac) {
      in_frac = true;
    } else if (f.has_thousands && c == static_cast<char>(f.thousands) && !in_frac) {
      grouped = true;
      groups.push_back(0);
    } else {
      return std::nullopt;
    }
  }
  if (digits.empty()) return std::nullopt;
  if (grouped) {
    if (groups.front() < 1 || groups.front() > 3) return std::nullopt;
    for (std::size_t i = 1; i < groups.size(); ++i)
      if (groups[i] != 3) return std::nullopt;
  }
  const std::string plain = (negative ? "-" : "") + digits + "." + frac + "0";
  Reference r;
  r.value = std::strtod(plain.c_str(), nullptr);
  if (frac.find_first_not_of('0') == std::string::npos) {
    // Exact, with the magnitude capped once it leaves int64.
    unsigned __int128 m = 0;
    for (char c : digits) {
      m = m * 10 + static_cast<unsigned>(c - '0');
      if (m > (static_cast<unsigned __int128>(1) << 64)) break;
    }
    const unsigned __int128 limit = static_cast<unsigned __int128>(INT64_MAX) + (negative ? 1 : 0);
    if (m <= limit)
      r.integer = negative ? static_cast<std::int64_t>(-static_cast<__int128>(m))
                           : static_cast<std::int64_t>(m);
  }
  return r;
}

bool same_double(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t pick = in.byte();
  std::optional<NumberFormat> f;
  if (pick < 192) {
    f = numparse::kCandidateFormats[pick % 4];
  } else {
    std::uint32_t w = in.byte();
    w |= std::uint32_t{in.byte()} << 8;
    w |= std::uint32_t{in.byte()} << 16;
    f = NumberFormat::from_word(w);
    if (!f) return 0;  // refused where built: never reaches the parser
  }
  const std::string_view text = in.rest();
  const auto got = numparse::parse_number_exact(text, *f);
  const auto want = reference(text, *f);
  VELMORA_FUZZ_CHECK(got.has_value() == want.has_value());
  bool whole = false;
  VELMORA_FUZZ_CHECK(numparse::check_number(text, *f, &whole) == got.has_value());
  if (!got) return 0;
  if (!same_double(got->value, want->value)) {
    std::fprintf(stderr, "value %.17g, reference %.17g\n", got->value, want->value);
    fuzz::finding("value differs from the reference");
  }
  VELMORA_FUZZ_CHECK(got->integer == want->integer);
  VELMORA_FUZZ_CHECK(whole == want->integer.has_value());
  VELMORA_FUZZ_CHECK(numparse::parse_integer(text, *f) == want->integer);
  return 0;
}

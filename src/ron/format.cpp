/*
 * Appends the text forms of floats, strings, characters and byte strings to a caller's buffer.
 * Floats take their shortest digits from std::to_chars in scientific form, and append_float then
 * moves the decimal point itself so that no exponent is written. Strings and single characters
 * share one escaping routine, which asks ICU about characters outside ASCII; byte strings have
 * their own loop, as their bytes need not form UTF-8.
 */
#include "ron/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <unicode/uchar.h>

#include "core/unicode.hpp"
#include "ron/utf8.hpp"

namespace velmora::ron {
namespace {

// Lays out the shortest round-trip digits of `v` positionally.
template <class F>
void append_float(std::string& out, F v) {
  if (std::isnan(v)) {
    // The sign is read with signbit because v < 0 is false for every NaN.
    out += std::signbit(v) ? "-NaN" : "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));  // "-d.ddde+XX"
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp = 0;
  std::string_view exp_text = sci.substr(e + 1);
  // std::from_chars accepts a leading minus but not a plus, so "+03" has to lose its sign first.
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);
  // The value is 0.d1d2...dn times 10^point.
  const long point = exp + 1;
  const long n = static_cast<long>(digits.size());
  // 0.00125 arrives as 1.25e-03: digits "125", point -2, so "0." and two zeros go in front. Zero
  // has the digit "0" and point 1 and therefore takes the next branch, giving "0.0".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    // 1500 arrives as 1.5e+03: digits "15", point 4, so two zeros and ".0" follow.
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
    out += ".0";
  } else {
    // 12.5 arrives as 1.25e+01: digits "125" are split at point 2.
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
}

// Not printable (control, format, surrogate, private use, unassigned, line and
// paragraph separators, spaces other than U+0020) or a grapheme extender.
bool needs_unicode_escape(char32_t c) {
  if (c == U' ') return false;
  if (c < 0x80) return c < 0x20 || c == 0x7F;
  auto cp = static_cast<UChar32>(c);
  switch (u_charType(cp)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

void append_hex_escape(std::string& out, char32_t c) {
  char buf[16];
  // Even eight hex digits make only 12 characters, which fits the buffer with its terminator.
  int n = std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
  out.append(buf, static_cast<std::size_t>(n));
}

// One character as it appears inside quotes (shared by strings and chars).
void append_escaped_char(std::string& out, char32_t c) {
  switch (c) {
    case U'\\':
      out += "\\\\";
      return;
    case U'"':
      out += "\\\"";
      return;
    // Both quote kinds are escaped whichever one encloses the text, since strings and chars share
    // this routine.
    case U'\'':
      out += "\\'";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\0':
      out += "\\0";
      return;
    default:
      break;
  }
  if (needs_unicode_escape(c))
    append_hex_escape(out, c);
  else
    append_utf8(out, c);
}

}  // namespace

void append_f64(std::string& out, double v) {
  append_float(out, v);
}
// Formatted as a float, 0.1f gives "0.1"; widened to double first, it would need many more digits
// to read back.
void append_f32(std::string& out, float v) {
  append_float(out, v);
}

Result<void> append_quoted(std::string& out, std::string_view text) {
  // Checked before anything is appended, which leaves out untouched on failure and lets the loop
  // decode without testing for malformed sequences.
  if (!is_valid_utf8(text)) return fail(ErrorKind::InvalidArgument, "text is not valid UTF-8");
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"' && b != '\'') {
      out += static_cast<char>(b);  // the common case: printable ASCII
      ++i;
      continue;
    }
    char32_t c;
    std::size_t len = decode_utf8(text, i, c);
    append_escaped_char(out, c);
    i += len;
  }
  out += '"';
  return {};
}

void append_char(std::string& out, char32_t c) {
  out += '\'';
  append_escaped_char(out, c);
  out += '\'';
}

// Unlike in strings, a single quote is written raw here.
void append_bytes(std::string& out, std::string_view bytes) {
  out += "b\"";
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    switch (b) {
      case '\\':
        out += "\\\\";
        // continue moves on to the next byte; only the default case's break reaches the raw-or-hex
        // choice below.
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    if (b >= 0x20 && b < 0x7F) {
      out += ch;
    } else {
      char buf[8];
      // b is unsigned, so it prints as exactly two hex digits; a negative char would be widened to
      // eight.
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      out += buf;
    }
  }
  out += '"';
}

}  // namespace velmora::ron

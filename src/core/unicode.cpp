/*
 * Trims, counts, lower-cases, encodes and repairs UTF-8 text, taking character properties and case
 * rules from ICU. The functions share no state; only the repair relies on check_utf8, to find
 * where the text breaks. Trimming returns a view into the caller's bytes.
 */
#include "core/unicode.hpp"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace velmora {

std::string_view trim_white_space(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t len = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < len) {
    int32_t i = begin;
    UChar32 c;
    U8_NEXT(s, i, len, c);
    // A malformed sequence gives a negative c and ends the trim, so broken bytes stay in the
    // result.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = i;
  }
  int32_t end = len;
  while (end > begin) {
    int32_t i = end;
    UChar32 c;
    U8_PREV(s, begin, i, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = i;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::size_t scalar_count(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    n += (c & 0xC0) != 0x80;
  return n;
}

std::string to_lower_full(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps language rules such as the Turkish dotless i out of the result.
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Check c = check_utf8(bytes);
    if (c.valid && c.incomplete_tail == 0) {
      out.append(bytes);
      break;
    }
    const std::size_t good = c.valid ? bytes.size() - c.incomplete_tail : c.error_offset;
    out.append(bytes.substr(0, good));
    // At least one byte goes each round, so the loop ends; up to three continuation bytes go with
    // it. For 61 E2 82, good is 1, skip reaches 3 and one U+FFFD follows the 61.
    std::size_t skip = good + 1;
    while (skip < bytes.size() && skip < good + 4 &&
           (static_cast<unsigned char>(bytes[skip]) & 0xC0) == 0x80) {
      ++skip;
    }
    out.append("\xEF\xBF\xBD");
    bytes.remove_prefix(std::min(skip, bytes.size()));
  }
  return out;
}

}  // namespace velmora

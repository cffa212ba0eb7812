/*
 * Steps through text one scalar at a time with decode_utf8, which the counting and prefix
 * functions share so that they agree on what one scalar is. Both jump over eight ASCII bytes at
 * once, with the same result as decoding them singly.
 */
#include "kit/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace velmora::kit {

namespace {

// Whether the 8 bytes at `pos` are all ASCII (pos + 8 <= text.size()): each
// is one scalar, so a run of them is stepped over at once.
bool ascii8(std::string_view text, std::size_t pos) {
  std::uint64_t w;
  std::memcpy(&w, text.data() + pos, sizeof w);
  return (w & 0x8080808080808080ull) == 0;
}

}  // namespace

char32_t decode_utf8(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t len = 0;
  char32_t c = 0;
  char32_t min = 0;
  // C0 and C1 could only start overlong forms, and leads above F4 only values past 10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacementChar;
  }
  // A failed sequence gives up its lead byte alone, so E2 41 reads as U+FFFD and then 'A'.
  if (pos + len > text.size()) {
    ++pos;
    return kReplacementChar;
  }
  for (std::size_t i = 1; i < len; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacementChar;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // min catches overlongs the lead byte lets through: E0 80 80 gives 0, below 0x800.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return kReplacementChar;
  }
  pos += len;
  return c;
}

std::size_t decoded_length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) {
    if (pos + 8 <= text.size() && ascii8(text, pos)) {
      pos += 8;
      // The loop's own ++n counts the eighth.
      n += 7;
      continue;
    }
    decode_utf8(text, pos);
  }
  return n;
}

std::string_view utf8_prefix(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < text.size(); ++i) {
    // Jumping only with eight or more still wanted keeps the prefix from passing n.
    if (n - i >= 8 && pos + 8 <= text.size() && ascii8(text, pos)) {
      pos += 8;
      i += 7;
      continue;
    }
    decode_utf8(text, pos);
  }
  return text.substr(0, pos);
}

}  // namespace velmora::kit

#pragma once
// UTF-8 encoding and decoding shared by the reader and the writer.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/unicode.hpp"

namespace velmora::ron {

using velmora::append_utf8;

// Decodes the scalar starting at s[i] of text already known to be valid
// UTF-8; returns its length in bytes.
inline std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& out) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  if (c < 0x80) {
    out = c;
    return 1;
  }
  if (c < 0xE0) {
    out = (char32_t{c} & 0x1F) << 6 | (b(1) & 0x3F);
    return 2;
  }
  if (c < 0xF0) {
    out = (char32_t{c} & 0x0F) << 12 | (char32_t{b(1)} & 0x3F) << 6 | (b(2) & 0x3F);
    return 3;
  }
  out = (char32_t{c} & 0x07) << 18 | (char32_t{b(1)} & 0x3F) << 12 | (char32_t{b(2)} & 0x3F) << 6 |
        (b(3) & 0x3F);
  return 4;
}

}  // namespace velmora::ron

#pragma once
// Per-cell measures of text columns.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/result.hpp"
#include "frame/column.hpp"

namespace velmora::frame {

// Number of Unicode scalar values of valid UTF-8 text: the bytes that are not
// continuation bytes (10xxxxxx), counted eight at a time.
inline std::size_t utf8_char_count(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size();
  std::size_t cont = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    // Bit 7 of each byte set exactly for bytes 10xxxxxx.
    std::uint64_t m = w & ~(w << 1) & 0x8080808080808080ull;
    // One bit per byte moved to bit 0, summed by the multiply into the top byte.
    cont += static_cast<std::size_t>(((m >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; i < n; ++i)
    cont += (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80;
  return n - cont;
}

// Character count of every cell of a String column as an Int64 column, nulls
// kept. A Null column gives an all-null Int64 column; other types are
// InvalidArgument.
Result<Column> char_lengths(const Column& col);

}  // namespace velmora::frame

/*
 * Does the sequential planning for text output: where to cut the rows into chunks, and what
 * validity each chunk gets. plan_text_cuts works from the recorded lengths and block totals alone;
 * take_validity then serves outputs of several chunks.
 */
#include "frame/text_assembly.hpp"

#include <bit>

namespace velmora::frame::detail {

TextRows::TextRows(std::size_t n)
    : rows(n),
      lens(n + 1),
      valid((n + 63) / 64),
      block_bytes((n + kBlockRows - 1) / kBlockRows, 0) {
  lens[0] = 0;
}

TextCuts plan_text_cuts(const TextRows& t, std::size_t limit) {
  TextCuts cuts;
  cuts.rows.push_back(0);
  cuts.bytes.push_back(0);
  std::uint64_t at = 0;    // payload before the current row
  std::uint64_t used = 0;  // of it, in the current chunk
  for (std::size_t b = 0; b < t.block_bytes.size(); ++b) {
    if (t.block_bytes[b] <= limit - used) {  // the whole block fits
      used += t.block_bytes[b];
      at += t.block_bytes[b];
      continue;
    }
    // The block may cross the limit, so its rows are tried singly. With limit 10 and lengths 6, 3,
    // 4 in one block, the third row is cut off: rows become 0, 2, 3 and bytes 0, 9, 13.
    const std::size_t hi = std::min(t.rows, (b + 1) * kBlockRows);
    for (std::size_t i = b * kBlockRows; i < hi; ++i) {
      const std::uint32_t len = t.lens[i + 1];
      if (len > limit - used) {
        if (used == 0) chunk_text_overflow(len);
        cuts.rows.push_back(i);
        cuts.bytes.push_back(at);
        used = 0;
      }
      used += len;
      at += len;
    }
  }
  cuts.rows.push_back(t.rows);
  cuts.bytes.push_back(at);
  return cuts;
}

void take_validity(const PodVector<std::uint64_t>& all, std::size_t lo, std::size_t hi,
                   Chunk& out) {
  const std::size_t n = hi - lo;
  const std::size_t words = (n + 63) / 64;
  const std::size_t shift = lo & 63;
  const std::uint64_t* src = all.data() + (lo >> 6);
  const std::size_t src_words = (hi + 63) / 64 - (lo >> 6);
  PodVector<std::uint64_t> bits(words);
  std::size_t nulls = 0;
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t v = src[w] >> shift;
    // The test on shift avoids a shift by 64, which is undefined. For rows 70 to 140, shift is 6:
    // word 0 joins two source words, word 1 keeps 6 bits.
    if (shift && w + 1 < src_words) v |= src[w + 1] << (64 - shift);
    if (w + 1 == words && n % 64) v &= (std::uint64_t{1} << (n % 64)) - 1;
    bits[w] = v;
    nulls += static_cast<std::size_t>(64 - std::popcount(v));
  }
  if (n % 64) nulls -= 64 - n % 64;  // the cleared bits past the end are no rows
  out.null_count = nulls;
  out.validity = nulls ? std::move(bits) : PodVector<std::uint64_t>();
}

}  // namespace velmora::frame::detail

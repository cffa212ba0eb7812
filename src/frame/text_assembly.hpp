#pragma once
// Laying out the Utf8 output of a kernel (internal to src/frame). The
// kernel's first pass records each row's validity and byte length; then
// assemble_text cuts the rows into as few chunks as the chunk text limit
// allows and, in a second parallel pass, writes the offsets and has the
// kernel copy the bytes into place. With one output chunk (the usual case)
// the length array becomes its offsets in place, so nothing is copied twice.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "frame/chunk.hpp"
#include "frame/kernel_util.hpp"
#include "frame/pod_vector.hpp"

namespace velmora::frame::detail {

// What a kernel's first pass fills in for n output rows. Blocks are those of
// for_each_block; each block's task writes its own rows, validity words and
// block_bytes entry.
struct TextRows {
  explicit TextRows(std::size_t n);
  std::size_t rows;
  PodVector<std::uint32_t> lens;           // lens[i + 1]: bytes of row i, 0 when null; lens[0] == 0
  PodVector<std::uint64_t> valid;          // validity bits of every row
  std::vector<std::uint64_t> block_bytes;  // payload of each block
  std::size_t nulls = 0;                   // set by the kernel after its first pass
};

// Output chunk k holds rows [rows[k], rows[k + 1]) and the payload bytes
// [bytes[k], bytes[k + 1]) of the whole output; the last entries are the totals.
struct TextCuts {
  std::vector<std::size_t> rows;
  std::vector<std::uint64_t> bytes;
};

// Fills each chunk up to `limit` bytes in row order. Aborts on a single row
// longer than the limit, which no producer keeping the invariant can make.
TextCuts plan_text_cuts(const TextRows& t, std::size_t limit);

// Validity and null count of rows [lo, hi) of `all` as a chunk of their own.
void take_validity(const PodVector<std::uint64_t>& all, std::size_t lo, std::size_t hi, Chunk& out);

// Builds the output chunks. copy(lo, hi, block_pos, bytes, dst) copies the
// `bytes` bytes of rows [lo, hi), which lie in one block, to dst; block_pos is
// the sum of the lengths of the block's rows before lo. It is called from
// worker threads, for disjoint row ranges that cover every row once, a
// block's ranges in order on one thread.
template <class Copy>
std::vector<ChunkPtr> assemble_text(TextRows&& t, Copy copy) {
  const std::size_t n = t.rows;
  const TextCuts cuts = plan_text_cuts(t, chunk_text_limit());
  const std::size_t outputs = cuts.rows.size() - 1;
  std::vector<std::shared_ptr<Chunk>> out(outputs);
  std::vector<std::uint32_t*> offs(outputs);
  for (std::size_t k = 0; k < outputs; ++k) {
    auto c = std::make_shared<Chunk>();
    c->type = DataType::Utf8;
    c->length = cuts.rows[k + 1] - cuts.rows[k];
    if (outputs == 1) {
      c->offsets = std::move(t.lens);  // lengths turn into offsets in place
    } else {
      c->offsets.resize(c->length + 1);
      c->offsets[0] = 0;
    }
    c->bytes.resize(cuts.bytes[k + 1] - cuts.bytes[k]);
    offs[k] = c->offsets.data();
    out[k] = std::move(c);
  }
  std::vector<std::uint64_t> block_at(t.block_bytes.size() + 1, 0);
  for (std::size_t b = 0; b < t.block_bytes.size(); ++b)
    block_at[b + 1] = block_at[b] + t.block_bytes[b];
  const std::uint32_t* lens = outputs == 1 ? offs[0] : t.lens.data();

  for_each_block(n, [&](std::size_t lo, std::size_t hi) {
    std::size_t k = static_cast<std::size_t>(
        std::upper_bound(cuts.rows.begin(), cuts.rows.end(), lo) - cuts.rows.begin() - 1);
    std::uint64_t at = block_at[lo / kBlockRows];  // start of row i in the whole output
    std::uint64_t pos = 0;                         // the same within the block
    std::size_t seg = lo;
    std::uint64_t seg_at = at, seg_pos = 0;
    auto flush = [&](std::size_t end) {
      copy(seg, end, seg_pos, static_cast<std::size_t>(at - seg_at),
           out[k]->bytes.data() + (seg_at - cuts.bytes[k]));
    };
    for (std::size_t i = lo; i < hi; ++i) {
      if (i == cuts.rows[k + 1]) {
        flush(i);
        ++k;
        seg = i;
        seg_at = at;
        seg_pos = pos;
      }
      const std::uint32_t len = lens[i + 1];
      at += len;
      pos += len;
      offs[k][i - cuts.rows[k] + 1] = static_cast<std::uint32_t>(at - cuts.bytes[k]);
    }
    flush(hi);
  });

  std::vector<ChunkPtr> result(outputs);
  for (std::size_t k = 0; k < outputs; ++k) {
    if (outputs == 1) {
      out[k]->validity = std::move(t.valid);
      finish_validity(*out[k], t.nulls);
    } else {
      take_validity(t.valid, cuts.rows[k], cuts.rows[k + 1], *out[k]);
    }
    result[k] = std::move(out[k]);
  }
  return result;
}

// The Utf8 chunks of `in.length` rows: one, or several when the text passes
// the chunk text limit. For each valid input row i, fmt(i, char* buf) writes
// at most max_cell bytes at buf and returns the end, or nullptr for a null
// result. Blocks format into their own buffers, which are then copied into
// place.
template <class Fmt>
std::vector<ChunkPtr> map_text(const Chunk& in, std::size_t max_cell, Fmt fmt) {
  const std::size_t n = in.length;
  TextRows t(n);
  std::vector<PodVector<char>> block_bytes(t.block_bytes.size());
  std::atomic<std::size_t> nulls{0};
  for_each_block(n, [&](std::size_t lo, std::size_t hi) {
    PodVector<char>& buf = block_bytes[lo / kBlockRows];
    std::size_t local = 0;
    for (std::size_t base = lo; base < hi; base += 64) {
      std::size_t end = std::min(hi, base + 64);
      std::uint64_t in_bits = valid_word(in, base >> 6);
      std::uint64_t out_bits = 0;
      for (std::size_t i = base; i < end; ++i) {
        std::uint32_t len = 0;
        if ((in_bits >> (i - base)) & 1) {
          if (buf.capacity() - buf.size() < max_cell) {
            buf.reserve(std::max(buf.capacity() * 2, buf.size() + max_cell + 4096));
          }
          char* start = buf.data() + buf.size();
          char* stop = fmt(i, start);
          if (stop) {
            len = static_cast<std::uint32_t>(stop - start);
            buf.resize(buf.size() + len);
            out_bits |= std::uint64_t{1} << (i - base);
          }
        }
        t.lens[i + 1] = len;
      }
      t.valid[base >> 6] = out_bits;
      local += (end - base) - static_cast<std::size_t>(std::popcount(out_bits));
    }
    t.block_bytes[lo / kBlockRows] = buf.size();
    nulls.fetch_add(local, std::memory_order_relaxed);
  });
  t.nulls = nulls.load();
  return assemble_text(std::move(t), [&](std::size_t lo, std::size_t hi, std::uint64_t block_pos,
                                         std::size_t bytes, char* dst) {
    const std::size_t b = lo / kBlockRows;
    PodVector<char>& buf = block_bytes[b];
    if (bytes) std::memcpy(dst, buf.data() + block_pos, bytes);
    if (hi == std::min(n, (b + 1) * kBlockRows)) buf = PodVector<char>();  // the block's last rows
  });
}

}  // namespace velmora::frame::detail

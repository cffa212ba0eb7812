#pragma once
// Building blocks of the column kernels (internal to src/frame): parallel row
// blocks, validity words, and chunk builders that fill a whole output chunk in
// parallel without allocating per cell (text output: text_assembly.hpp).
//
// Output chunks are written by several worker threads at once; each task owns
// a block of rows that starts at a multiple of 64, so no two tasks ever write
// the same validity word.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "frame/chunk.hpp"
#include "frame/column.hpp"

namespace velmora::frame::detail {

// Rows per parallel task (a multiple of 64).
inline constexpr std::size_t kBlockRows = std::size_t{1} << 14;

// Calls f(lo, hi) for consecutive row blocks of [0, n), in parallel when there
// is more than one block. Block b starts at b * kBlockRows.
template <class F>
void for_each_block(std::size_t n, F&& f) {
  if (n <= kBlockRows) {
    if (n) f(std::size_t{0}, n);
    return;
  }
  std::size_t blocks = (n + kBlockRows - 1) / kBlockRows;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      for (std::size_t b = r.begin(); b != r.end(); ++b)
                        f(b * kBlockRows, std::min(n, (b + 1) * kBlockRows));
                    });
}

// Calls f(chunk_index) for every chunk of the column, in parallel.
template <class F>
void for_each_chunk(const Column& col, F&& f) {
  std::size_t n = col.chunk_count();
  if (n == 1) {
    f(std::size_t{0});
    return;
  }
  tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) { f(i); });
}

// Validity bits of rows [64 w, 64 w + 64) of c; bits past the chunk's end are
// unspecified.
inline std::uint64_t valid_word(const Chunk& c, std::size_t w) {
  if (c.type == DataType::Null) return 0;
  if (c.null_count == 0) return ~std::uint64_t{0};
  return c.validity[w];
}

// Maps a row of a column to its chunk and offset. Remembers the last chunk,
// since rows often come in runs of nearby indices. One per thread.
class ChunkLocator {
 public:
  explicit ChunkLocator(const Column& col) : col_(col), single_(col.chunk_count() == 1) {}
  const Chunk& find(std::size_t row, std::size_t& offset) {
    if (single_) {
      offset = row;
      return *col_.chunks()[0];
    }
    if (row < lo_ || row >= hi_) {
      Column::Location at = col_.locate(row);
      chunk_ = at.chunk;
      lo_ = col_.chunk_start(chunk_);
      hi_ = col_.chunk_start(chunk_ + 1);
    }
    offset = row - lo_;
    return *col_.chunks()[chunk_];
  }

 private:
  const Column& col_;
  bool single_;
  std::size_t chunk_ = 0, lo_ = 0, hi_ = 0;
};

template <class T>
PodVector<T>& fixed_values(Chunk& c) {
  if constexpr (std::is_same_v<T, std::int64_t>) {
    return c.ints;
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return c.ints32;
  } else if constexpr (std::is_same_v<T, double>) {
    return c.floats;
  } else {
    static_assert(std::is_same_v<T, std::uint8_t>);
    return c.bools;
  }
}

// Stores the null count and drops the bitmap when every row is valid.
inline void finish_validity(Chunk& c, std::size_t null_count) {
  c.null_count = null_count;
  if (null_count == 0) c.validity = PodVector<std::uint64_t>();
}

// A chunk of `in.length` rows of type out_type (Int64, Float64 or Bool, with
// value type T). For each valid input row i, conv(i, T& out) stores the value
// and returns whether it is valid; null input rows stay null.
template <class T, class Conv>
ChunkPtr map_fixed(const Chunk& in, DataType out_type, Conv conv) {
  auto out = std::make_shared<Chunk>();
  const std::size_t n = in.length;
  out->type = out_type;
  out->length = n;
  PodVector<T>& vals = fixed_values<T>(*out);
  vals.resize(n);
  out->validity.resize((n + 63) / 64);
  T* v = vals.data();
  std::uint64_t* bits = out->validity.data();
  std::atomic<std::size_t> nulls{0};
  for_each_block(n, [&](std::size_t lo, std::size_t hi) {
    std::size_t local = 0;
    for (std::size_t base = lo; base < hi; base += 64) {
      std::size_t end = std::min(hi, base + 64);
      std::uint64_t in_bits = valid_word(in, base >> 6);
      std::uint64_t out_bits = 0;
      for (std::size_t i = base; i < end; ++i) {
        T x{};
        bool ok = ((in_bits >> (i - base)) & 1) && conv(i, x);
        v[i] = x;
        out_bits |= std::uint64_t{ok} << (i - base);
      }
      bits[base >> 6] = out_bits;
      local += (end - base) - static_cast<std::size_t>(std::popcount(out_bits));
    }
    nulls.fetch_add(local, std::memory_order_relaxed);
  });
  finish_validity(*out, nulls.load());
  return out;
}

// Applies a chunk transformation to every chunk of col (in parallel) and
// collects the results, in order, as a column of out_type. per_chunk returns
// a ChunkPtr, or a std::vector<ChunkPtr> when one chunk may turn into several.
template <class F>
Column map_chunks(const Column& col, DataType out_type, F per_chunk) {
  using Out = decltype(per_chunk(std::declval<const Chunk&>()));
  std::vector<Out> out(col.chunk_count());
  for_each_chunk(col, [&](std::size_t i) { out[i] = per_chunk(*col.chunks()[i]); });
  if constexpr (std::is_same_v<Out, ChunkPtr>) {
    return Column(out_type, std::move(out));
  } else {
    std::vector<ChunkPtr> flat;
    for (auto& parts : out)
      for (auto& c : parts)
        flat.push_back(std::move(c));
    return Column(out_type, std::move(flat));
  }
}

// Writes one mask byte per row of chunk c at o: pred(c, i) (0 or 1) for a
// valid cell, null_byte for a null one. Blocks run in parallel; make_pred()
// gives the predicate of one block (for per-thread state).
template <class MakePred>
void fill_chunk_mask_bytes(const Chunk& c, std::uint8_t* o, std::uint8_t null_byte,
                           MakePred& make_pred) {
  for_each_block(c.length, [&](std::size_t lo, std::size_t hi) {
    auto&& pred = make_pred();
    if (c.type == DataType::Null) {
      std::memset(o + lo, null_byte, hi - lo);
    } else if (c.null_count == 0) {
      for (std::size_t i = lo; i < hi; ++i)
        o[i] = static_cast<std::uint8_t>(pred(c, i));
    } else {
      for (std::size_t i = lo; i < hi; ++i)
        o[i] = c.is_valid(i) ? static_cast<std::uint8_t>(pred(c, i)) : null_byte;
    }
  });
}

// The same for every row of col at out, the chunks in parallel too.
template <class MakePred>
void fill_mask_bytes_per_block(const Column& col, std::uint8_t* out, std::uint8_t null_byte,
                               MakePred make_pred) {
  for_each_chunk(col, [&](std::size_t k) {
    fill_chunk_mask_bytes(*col.chunks()[k], out + col.chunk_start(k), null_byte, make_pred);
  });
}

template <class Pred>
void fill_mask_bytes(const Column& col, std::uint8_t* out, std::uint8_t null_byte, Pred pred) {
  fill_mask_bytes_per_block(col, out, null_byte, [&]() -> Pred& { return pred; });
}

// fill_mask_bytes over an Int64 column: test(v) gets a valid cell's value at
// its stored width, chosen once per chunk.
template <class Test>
void fill_int_mask_bytes(const Column& col, std::uint8_t* out, std::uint8_t null_byte, Test test) {
  for_each_chunk(col, [&](std::size_t k) {
    const Chunk& c = *col.chunks()[k];
    visit_ints(c, [&](const auto* v) {
      auto pred = [&](const Chunk&, std::size_t i) { return test(v[i]); };
      auto make_pred = [&]() -> decltype(pred)& { return pred; };
      fill_chunk_mask_bytes(c, out + col.chunk_start(k), null_byte, make_pred);
    });
  });
}

}  // namespace velmora::frame::detail

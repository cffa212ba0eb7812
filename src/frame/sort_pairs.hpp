#pragma once
// Sorting (key, row) pairs, the core of the arg-sort (internal to src/frame).
// Keys are order-preserving 64-bit encodings of cell values; ties between
// keys are broken by row, which makes the order total and the arg-sort stable.
//
// Large inputs are sample-sorted: splitters drawn from the input cut it into
// buckets of a few ten thousand pairs, the pairs are scattered into their
// buckets, and each bucket is radix-sorted in cache. The pairs are produced
// on the fly by a reader, so the only buffers of input size are the sorted
// output (indices, and keys when the caller needs them) and two bytes of
// bucket number per pair: fresh pages are costly to fault in, more so than
// the passes over them, and every such buffer adds to the sort's peak memory.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "frame/pod_vector.hpp"

namespace velmora::frame::detail {

struct KeyIdx {
  std::uint64_t key;
  std::uint32_t idx;
};

inline bool operator<(const KeyIdx& a, const KeyIdx& b) {
  return a.key < b.key || (a.key == b.key && a.idx < b.idx);
}

// Sorts v by (key, idx) on the calling thread. v must come in ascending idx
// order: the radix passes are stable and rely on it. tmp is scratch space of
// at least v.size() entries.
void sort_key_idx(std::span<KeyIdx> v, std::span<KeyIdx> tmp);

// Below this many pairs parallel_sort_pairs sorts on the calling thread.
inline constexpr std::size_t kParallelSortMin = std::size_t{1} << 16;

// Splitters in an implicit binary tree (node k has children 2k and 2k + 1),
// so finding a pair's bucket takes log2(buckets) steps without branches.
class Classifier {
 public:
  static constexpr std::size_t kLanes = 8;
  // buckets: a power of two; sorted_splitters: buckets - 1 ascending pairs.
  Classifier(const std::vector<KeyIdx>& sorted_splitters, std::size_t buckets);
  // Bucket b holds the pairs in (splitter[b - 1], splitter[b]].
  std::size_t bucket(const KeyIdx& x) const {
    std::size_t j = 1;
    for (int l = 0; l < levels_; ++l)
      j = 2 * j + greater(x, tree_[j]);
    return j - buckets_;
  }
  // Buckets of x[0, kLanes); the searches are independent, so the CPU
  // overlaps their latencies.
  void buckets(const KeyIdx* x, std::uint16_t* out) const {
    std::size_t j[kLanes];
    for (std::size_t u = 0; u < kLanes; ++u)
      j[u] = 1;
    for (int l = 0; l < levels_; ++l) {
      for (std::size_t u = 0; u < kLanes; ++u)
        j[u] = 2 * j[u] + greater(x[u], tree_[j[u]]);
    }
    for (std::size_t u = 0; u < kLanes; ++u)
      out[u] = static_cast<std::uint16_t>(j[u] - buckets_);
  }

 private:
  static std::size_t greater(const KeyIdx& x, const KeyIdx& s) {
    return static_cast<std::size_t>(x.key > s.key) |
           (static_cast<std::size_t>(x.key == s.key) & static_cast<std::size_t>(x.idx > s.idx));
  }
  void build(std::size_t k, const std::vector<KeyIdx>& s, std::size_t& next);
  std::vector<KeyIdx> tree_;
  std::size_t buckets_;
  int levels_;
};

// Buckets for a sample sort of m pairs: about 32 Ki pairs (512 KiB) each,
// which keeps each radix sort in cache. A power of two.
inline std::size_t sample_sort_buckets(std::size_t m) {
  return std::clamp<std::size_t>(std::bit_ceil(m >> 15), 2, std::size_t{1} << 14);
}

// Samples drawn per bucket; the splitters are every this-many-th of them.
inline constexpr std::size_t kSampleSortOversample = 16;

// Splitters from a regular sample of the input: (key, idx) pairs are
// distinct, so even long runs of one key spread over several buckets. An
// empty sample sends every pair to the first bucket.
Classifier sample_classifier(std::vector<KeyIdx> sample, std::size_t buckets);

// Sorts the pairs reader(0), ..., reader(m - 1) by (key, idx) and writes the
// result to out_idx and out_key (m entries each). The pairs must come in
// ascending idx order. make_reader() returns a reader, a callable
// KeyIdx(std::size_t j); each task makes its own, and pairs may be read more
// than once. A caller that needs no sorted keys passes a null out_key: the
// buckets then hold only indices, and the reader's key_of(idx) reads a pair's
// key again by its idx (prefetch(idx) asks for it ahead), which saves a key
// array of input size.
// Runs on the TBB pool.
template <class MakeReader>
void parallel_sort_pairs(std::size_t m, MakeReader make_reader, std::uint32_t* out_idx,
                         std::uint64_t* out_key) {
  if (m < kParallelSortMin) {
    std::vector<KeyIdx> a(m), b(m);
    auto read = make_reader();
    for (std::size_t j = 0; j < m; ++j)
      a[j] = read(j);
    sort_key_idx(a, b);
    for (std::size_t j = 0; j < m; ++j) {
      out_idx[j] = a[j].idx;
      if (out_key) out_key[j] = a[j].key;
    }
    return;
  }
  const std::size_t buckets = sample_sort_buckets(m);
  std::vector<KeyIdx> sample(buckets * kSampleSortOversample);
  {
    auto read = make_reader();
    for (std::size_t i = 0; i < sample.size(); ++i)
      sample[i] = read((2 * i + 1) * m / (2 * sample.size()));
  }
  const Classifier classify = sample_classifier(std::move(sample), buckets);

  // Tiles are contiguous ranges of the input; scattering tile by tile keeps
  // every bucket in ascending idx order, as the per-bucket radix sort needs.
  const std::size_t tiles = std::clamp<std::size_t>(m >> 16, 1, 256);
  auto tile_lo = [&](std::size_t t) { return t * m / tiles; };
  PodVector<std::uint16_t> ids(m);
  std::vector<std::uint32_t> offsets(tiles * buckets, 0);
  tbb::parallel_for(std::size_t{0}, tiles, [&](std::size_t t) {
    auto read = make_reader();
    std::uint32_t* hist = offsets.data() + t * buckets;
    std::size_t j = tile_lo(t), end = tile_lo(t + 1);
    KeyIdx lane[Classifier::kLanes];
    for (; j + Classifier::kLanes <= end; j += Classifier::kLanes) {
      for (std::size_t u = 0; u < Classifier::kLanes; ++u)
        lane[u] = read(j + u);
      classify.buckets(lane, &ids[j]);
      for (std::size_t u = 0; u < Classifier::kLanes; ++u)
        ++hist[ids[j + u]];
    }
    for (; j < end; ++j) {
      std::size_t b = classify.bucket(read(j));
      ids[j] = static_cast<std::uint16_t>(b);
      ++hist[b];
    }
  });
  std::vector<std::size_t> bucket_lo(buckets + 1, 0);
  std::size_t sum = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    bucket_lo[b] = sum;
    for (std::size_t t = 0; t < tiles; ++t) {
      std::uint32_t c = offsets[t * buckets + b];
      offsets[t * buckets + b] = static_cast<std::uint32_t>(sum);
      sum += c;
    }
  }
  bucket_lo[buckets] = sum;
  std::size_t widest = 0;
  for (std::size_t b = 0; b < buckets; ++b)
    widest = std::max(widest, bucket_lo[b + 1] - bucket_lo[b]);
  tbb::parallel_for(std::size_t{0}, tiles, [&](std::size_t t) {
    auto read = make_reader();
    std::uint32_t* at = offsets.data() + t * buckets;
    for (std::size_t j = tile_lo(t), end = tile_lo(t + 1); j < end; ++j) {
      KeyIdx x = read(j);
      std::uint32_t p = at[ids[j]]++;
      if (out_key) out_key[p] = x.key;
      out_idx[p] = x.idx;
    }
  });
  struct Scratch {
    std::vector<KeyIdx> a, b;
  };
  tbb::enumerable_thread_specific<Scratch> scratch;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, buckets, 1),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      Scratch& s = scratch.local();
                      auto read = make_reader();
                      for (std::size_t b = r.begin(); b != r.end(); ++b) {
                        std::size_t lo = bucket_lo[b], len = bucket_lo[b + 1] - lo;
                        if (s.a.size() < len) {
                          s.a.resize(widest);
                          s.b.resize(widest);
                        }
                        if (out_key) {
                          for (std::size_t i = 0; i < len; ++i)
                            s.a[i] = {out_key[lo + i], out_idx[lo + i]};
                        } else {
                          // The rows of a bucket lie far apart: each read is
                          // a cache miss, so they are asked for ahead.
                          constexpr std::size_t kAhead = 16;
                          const std::uint32_t* idx = out_idx + lo;
                          for (std::size_t i = 0; i < std::min(len, kAhead); ++i)
                            read.prefetch(idx[i]);
                          for (std::size_t i = 0; i < len; ++i) {
                            if (i + kAhead < len) read.prefetch(idx[i + kAhead]);
                            s.a[i] = {read.key_of(idx[i]), idx[i]};
                          }
                        }
                        sort_key_idx({s.a.data(), len}, {s.b.data(), len});
                        for (std::size_t i = 0; i < len; ++i) {
                          if (out_key) out_key[lo + i] = s.a[i].key;
                          out_idx[lo + i] = s.a[i].idx;
                        }
                      }
                    });
}

}  // namespace velmora::frame::detail

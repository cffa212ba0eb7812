#pragma once
// Sorting a run of consecutive rows by one key read where it lies
// (internal to src/frame): the arg-sort's path for a key whose ties nothing
// refines, such as a sort by one number column.
//
// Same sample sort as parallel_sort_pairs, but the buffers of input size are
// only the output and two bytes of bucket number per row: no copy of the
// rows, no array of keys. Each bucket reads its keys again by row. On a table
// that already fills most of memory, each byte per row of scratch is a byte
// per row of the sort's peak. A bucket much larger than the mean (skewed data
// the sample missed) is sorted by a nested parallel_sort_pairs over a copy of
// its rows, so per-thread scratch stays bounded by the cap.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "frame/pod_vector.hpp"
#include "frame/sort_pairs.hpp"

namespace velmora::frame::detail {

// Buckets of more than this many rows take the nested sort; 0 means the
// default, four times the mean bucket (of the rows holding a value). Tests lower it to reach that
// path on small inputs; set only while no sort runs.
inline std::atomic<std::size_t> sort_rows_bucket_cap{0};

// Calls on_null(j) for each j of [lo, hi) whose row holds no value and
// on_value(j, bucket) for the others.
template <class Reader, class OnNull, class OnValue>
void classify_rows(Reader& read, const Classifier& classify, std::size_t lo, std::size_t hi,
                   OnNull on_null, OnValue on_value) {
  KeyIdx lane[Classifier::kLanes];
  std::size_t at[Classifier::kLanes];
  std::uint16_t ids[Classifier::kLanes];
  std::size_t u = 0;
  for (std::size_t j = lo; j < hi; ++j) {
    std::uint64_t key;
    if (!read.read(j, key)) {
      on_null(j);
      continue;
    }
    at[u] = j;
    lane[u++] = {key, read.row(j)};
    if (u == Classifier::kLanes) {
      classify.buckets(lane, ids);
      for (std::size_t i = 0; i < u; ++i)
        on_value(at[i], ids[i]);
      u = 0;
    }
  }
  for (std::size_t i = 0; i < u; ++i)
    on_value(at[i], classify.bucket(lane[i]));
}

// Sorts the m rows reader.row(0) < ... < reader.row(m - 1) by (key, row) and
// writes them to out; rows without a value come first, in row order. Returns
// how many those are. make_reader() returns a reader (one per task) with:
//   bool read(std::size_t j, std::uint64_t& key)  false for a row without a value
//   std::uint32_t row(std::size_t j)
//   std::uint64_t key_of(std::uint32_t row)        a valued row's key, by row
//   void prefetch(std::uint32_t row)               asks for that key ahead
// m must be at least kParallelSortMin. Runs on the TBB pool.
template <class MakeReader>
std::size_t parallel_sort_rows(std::size_t m, MakeReader make_reader, std::uint32_t* out) {
  std::size_t buckets = sample_sort_buckets(m);
  std::vector<KeyIdx> sample;
  {
    auto read = make_reader();
    const std::size_t samples = buckets * kSampleSortOversample;
    sample.reserve(samples);
    for (std::size_t i = 0; i < samples; ++i) {
      const std::size_t j = (2 * i + 1) * m / (2 * samples);
      std::uint64_t key;
      if (read.read(j, key)) sample.push_back({key, read.row(j)});
    }
  }
  // Mostly nulls: fewer buckets, so that each splitter still has samples.
  while (buckets > 2 && sample.size() < buckets * 2)
    buckets /= 2;
  const Classifier classify = sample_classifier(std::move(sample), buckets);

  // Slot 0 holds the rows without a value, slot 1 + b bucket b; each row's
  // slot is kept (two bytes a row), which spares classifying it again.
  const std::size_t slots = buckets + 1;
  const std::size_t tiles = std::clamp<std::size_t>(m >> 16, 1, 256);
  auto tile_lo = [&](std::size_t t) { return t * m / tiles; };
  PodVector<std::uint16_t> slot_of(m);
  std::vector<std::uint32_t> offsets(tiles * slots, 0);
  tbb::parallel_for(std::size_t{0}, tiles, [&](std::size_t t) {
    auto read = make_reader();
    std::uint32_t* hist = offsets.data() + t * slots;
    std::uint16_t* ids = slot_of.data();
    classify_rows(
        read, classify, tile_lo(t), tile_lo(t + 1),
        [&](std::size_t j) {
          ids[j] = 0;
          ++hist[0];
        },
        [&](std::size_t j, std::size_t b) {
          ids[j] = static_cast<std::uint16_t>(1 + b);
          ++hist[1 + b];
        });
  });
  std::vector<std::size_t> slot_lo(slots + 1, 0);
  std::size_t sum = 0;
  for (std::size_t s = 0; s < slots; ++s) {
    slot_lo[s] = sum;
    for (std::size_t t = 0; t < tiles; ++t) {
      const std::uint32_t c = offsets[t * slots + s];
      offsets[t * slots + s] = static_cast<std::uint32_t>(sum);
      sum += c;
    }
  }
  slot_lo[slots] = sum;
  // Tile by tile, in row order: every bucket ends up in ascending row order,
  // as the per-bucket radix sort needs, and the nulls in row order.
  tbb::parallel_for(std::size_t{0}, tiles, [&](std::size_t t) {
    auto read = make_reader();
    std::uint32_t* at = offsets.data() + t * slots;
    for (std::size_t j = tile_lo(t), end = tile_lo(t + 1); j < end; ++j)
      out[at[slot_of[j]]++] = read.row(j);
  });
  slot_of = PodVector<std::uint16_t>();

  const std::size_t cap_set = sort_rows_bucket_cap.load(std::memory_order_relaxed);
  const std::size_t valued = m - slot_lo[1];
  const std::size_t cap = cap_set ? cap_set : std::max<std::size_t>(4 * valued / buckets, 1024);
  std::size_t widest = 0;
  for (std::size_t s = 1; s < slots; ++s)
    widest = std::max(widest, std::min(cap, slot_lo[s + 1] - slot_lo[s]));
  struct Scratch {
    std::vector<KeyIdx> a, b;
  };
  tbb::enumerable_thread_specific<Scratch> scratch;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(1, slots, 1),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      auto read = make_reader();
                      for (std::size_t s = r.begin(); s != r.end(); ++s) {
                        const std::size_t lo = slot_lo[s], len = slot_lo[s + 1] - lo;
                        std::uint32_t* rows = out + lo;
                        if (len > cap) {
                          // The nested sort writes where it reads: it gets a copy.
                          PodVector<std::uint32_t> source(len);
                          std::memcpy(source.data(), rows, len * sizeof(std::uint32_t));
                          const std::uint32_t* src = source.data();
                          auto pairs = [&] {
                            struct Pairs {
                              decltype(make_reader()) read;
                              const std::uint32_t* src;
                              KeyIdx operator()(std::size_t j) {
                                return {read.key_of(src[j]), src[j]};
                              }
                              std::uint64_t key_of(std::uint32_t row) { return read.key_of(row); }
                              void prefetch(std::uint32_t row) { read.prefetch(row); }
                            };
                            return Pairs{make_reader(), src};
                          };
                          parallel_sort_pairs(len, pairs, rows, nullptr);
                          continue;
                        }
                        Scratch& sc = scratch.local();
                        if (sc.a.size() < len) {
                          sc.a.resize(widest);
                          sc.b.resize(widest);
                        }
                        // The rows of a bucket lie far apart: each read is a cache miss,
                        // so they are asked for ahead.
                        constexpr std::size_t kAhead = 16;
                        for (std::size_t i = 0; i < std::min(len, kAhead); ++i)
                          read.prefetch(rows[i]);
                        for (std::size_t i = 0; i < len; ++i) {
                          if (i + kAhead < len) read.prefetch(rows[i + kAhead]);
                          sc.a[i] = {read.key_of(rows[i]), rows[i]};
                        }
                        sort_key_idx({sc.a.data(), len}, {sc.b.data(), len});
                        for (std::size_t i = 0; i < len; ++i)
                          rows[i] = sc.a[i].idx;
                      }
                    });
  return slot_lo[1];
}

}  // namespace velmora::frame::detail

#include "frame/sort_packed.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <tbb/enumerable_thread_specific.h>

#include "frame/kernel_util.hpp"

namespace velmora::frame::detail {

namespace {

using TextSet = absl::flat_hash_set<std::string_view>;

// How one key turns into a field of the packed code: 0 for a null cell,
// 1 + the value's place among the possible values otherwise.
struct KeyCoder {
  const SortColumn* key = nullptr;
  unsigned bits = 0;
  std::int64_t lo = 0, hi = 0;                                 // Int64: value bounds
  absl::flat_hash_map<std::string_view, std::uint32_t> ranks;  // Utf8: 1-based byte order
};

// Smallest and largest value of an Int64 column; nothing when all are null.
std::optional<std::pair<std::int64_t, std::int64_t>> int_bounds(const Column& col) {
  using Bounds = std::pair<std::int64_t, std::int64_t>;
  tbb::enumerable_thread_specific<Bounds> local(
      Bounds{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()});
  for_each_chunk(col, [&](std::size_t k) {
    const Chunk& c = *col.chunks()[k];
    visit_ints(c, [&](const auto* v) {
      for_each_block(c.length, [&](std::size_t lo, std::size_t hi) {
        Bounds& b = local.local();
        for (std::size_t i = lo; i < hi; ++i) {
          if (!c.is_valid(i)) continue;
          b.first = std::min<std::int64_t>(b.first, v[i]);
          b.second = std::max<std::int64_t>(b.second, v[i]);
        }
      });
    });
  });
  if (col.null_count() == col.size()) return std::nullopt;
  Bounds all = local.combine([](Bounds a, Bounds b) {
    return Bounds{std::min(a.first, b.first), std::max(a.second, b.second)};
  });
  return all;
}

// The distinct texts of the column, or nothing once there are more than cap.
std::optional<TextSet> distinct_texts(const Column& col, std::size_t cap) {
  tbb::enumerable_thread_specific<TextSet> local;
  std::atomic<bool> too_many{false};
  for_each_chunk(col, [&](std::size_t k) {
    const Chunk& c = *col.chunks()[k];
    for_each_block(c.length, [&](std::size_t lo, std::size_t hi) {
      if (too_many.load(std::memory_order_relaxed)) return;
      TextSet& seen = local.local();
      for (std::size_t i = lo; i < hi; ++i) {
        if (!c.is_valid(i)) continue;
        seen.insert(c.text(i));
        if (seen.size() > cap) {
          too_many.store(true, std::memory_order_relaxed);
          return;
        }
      }
    });
  });
  if (too_many.load()) return std::nullopt;
  TextSet all;
  for (const TextSet& seen : local) {
    all.insert(seen.begin(), seen.end());
    if (all.size() > cap) return std::nullopt;
  }
  return all;
}

// Whether evenly spread rows already show too many distinct texts; keeps a
// column of mostly unique texts from paying for a dictionary it cannot use.
bool sample_looks_too_varied(const Column& col) {
  constexpr std::size_t kSample = 4096;
  if (col.size() < 4 * kSample) return false;
  ChunkLocator at(col);
  TextSet seen;
  for (std::size_t s = 0; s < kSample; ++s) {
    std::size_t off;
    const Chunk& c = at.find(s * col.size() / kSample, off);
    if (c.is_valid(off)) seen.insert(c.text(off));
  }
  return seen.size() > kSample / 4;
}

// The coder of one key, or nothing when the key cannot be packed.
std::optional<KeyCoder> make_coder(const SortColumn& key) {
  const Column& col = key.column;
  KeyCoder coder;
  coder.key = &key;
  switch (col.type()) {
    case DataType::Null:
      return coder;  // every row is null: code 0, no bits
    case DataType::Bool:
      coder.bits = 2;
      return coder;
    case DataType::Int64: {
      auto bounds = int_bounds(col);
      if (!bounds) return coder;
      coder.lo = bounds->first;
      coder.hi = bounds->second;
      const std::uint64_t range =
          static_cast<std::uint64_t>(coder.hi) - static_cast<std::uint64_t>(coder.lo);
      if (range == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
      coder.bits = static_cast<unsigned>(std::bit_width(range + 1));
      return coder;
    }
    case DataType::Utf8: {
      if (sample_looks_too_varied(col)) return std::nullopt;
      std::optional<TextSet> distinct = distinct_texts(col, kMaxPackedTexts);
      if (!distinct) return std::nullopt;
      std::vector<std::string_view> sorted(distinct->begin(), distinct->end());
      std::sort(sorted.begin(), sorted.end());  // unsigned byte order, as the text key
      coder.ranks.reserve(sorted.size());
      for (std::size_t r = 0; r < sorted.size(); ++r)
        coder.ranks.emplace(sorted[r], static_cast<std::uint32_t>(r + 1));
      coder.bits = static_cast<unsigned>(std::bit_width(sorted.size()));
      return coder;
    }
    case DataType::Float64:
      break;
  }
  return std::nullopt;
}

// The field of row i of chunk c (valid) in the coder's key.
std::uint64_t field_of(const KeyCoder& coder, const Chunk& c, std::size_t i) {
  const bool desc = coder.key->descending;
  switch (c.type) {
    case DataType::Bool:
      return 1 + (desc ? !c.bools[i] : c.bools[i]);
    case DataType::Int64: {
      const auto v = static_cast<std::uint64_t>(c.int_at(i));
      return 1 + (desc ? static_cast<std::uint64_t>(coder.hi) - v
                       : v - static_cast<std::uint64_t>(coder.lo));
    }
    case DataType::Utf8: {
      const std::uint64_t rank = coder.ranks.find(c.text(i))->second;
      return desc ? coder.ranks.size() + 1 - rank : rank;
    }
    case DataType::Null:
    case DataType::Float64:
      break;
  }
  return 0;
}

// Writes (first) or adds the coder's field, shifted into place, to codes.
// Only valid cells are shifted: a key without bits has none.
template <class Code>
void add_fields(const KeyCoder& coder, unsigned shift, bool first, Code* codes) {
  const Column& col = coder.key->column;
  for_each_chunk(col, [&](std::size_t k) {
    const Chunk& c = *col.chunks()[k];
    Code* out = codes + col.chunk_start(k);
    for_each_block(c.length, [&](std::size_t lo, std::size_t hi) {
      for (std::size_t i = lo; i < hi; ++i) {
        const auto field = static_cast<Code>(c.is_valid(i) ? field_of(coder, c, i) << shift : 0);
        out[i] = first ? field : static_cast<Code>(out[i] | field);
      }
    });
  });
}

}  // namespace

std::optional<PackedKeys> pack_leading_keys(std::span<const SortColumn> keys) {
  std::vector<KeyCoder> coders;
  unsigned total = 0;
  bool any_text = false;
  for (const SortColumn& key : keys) {
    if (key.column.type() == DataType::Float64 || total >= 64) break;
    std::optional<KeyCoder> coder = make_coder(key);
    if (!coder || total + coder->bits > 64) break;
    total += coder->bits;
    any_text |= key.column.type() == DataType::Utf8;
    coders.push_back(std::move(*coder));
  }
  if (coders.empty() || (coders.size() < 2 && !any_text)) return std::nullopt;

  PackedKeys packed;
  packed.key_count = coders.size();
  const bool narrow = total <= 32;
  if (narrow) {
    packed.narrow_codes.resize(keys[0].column.size());
  } else {
    packed.codes.resize(keys[0].column.size());
  }
  unsigned shift = total;
  for (std::size_t k = 0; k < coders.size(); ++k) {
    shift -= coders[k].bits;  // the first key takes the highest bits
    if (narrow) {
      add_fields(coders[k], shift, k == 0, packed.narrow_codes.data());
    } else {
      add_fields(coders[k], shift, k == 0, packed.codes.data());
    }
  }
  return packed;
}

}  // namespace velmora::frame::detail

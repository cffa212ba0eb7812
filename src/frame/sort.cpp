#include "frame/sort.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include <sys/mman.h>

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "frame/kernel_util.hpp"
#include "frame/sort_packed.hpp"
#include "frame/sort_pairs.hpp"
#include "frame/sort_rows.hpp"

// How it works: rows are sorted by the first key; rows that tie on it form
// runs, and each run is sorted by the next key, and so on. Within a run the
// rows are always in ascending row order, so sorting (key, row) pairs yields
// a stable order. Keys are 64-bit order-preserving encodings of the cells; a
// text key holds 7 bytes of the text plus its remaining length capped at 8,
// and runs of texts that tie with 8 or more bytes left are refined with the
// next 7 bytes. Null cells are moved to the front of their run before the
// pairs are sorted. Leading keys whose values fit 64 bits together are first
// sorted at once by their packed codes (sort_packed.hpp).

namespace velmora::frame {

namespace {

using detail::ChunkLocator;
using detail::KeyIdx;

struct Run {
  std::uint32_t start;
  std::uint32_t len;
};

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

struct IntKey {
  static std::uint64_t of(std::int64_t v) { return std::bit_cast<std::uint64_t>(v) ^ kSignBit; }
  static std::uint64_t get(const Chunk& c, std::size_t i, unsigned) { return of(c.int_at(i)); }
  static const void* cell(const Chunk& c, std::size_t i) {
    return c.narrow_ints() ? static_cast<const void*>(c.ints32.data() + i)
                           : static_cast<const void*>(c.ints.data() + i);
  }
};

struct FloatKey {
  static std::uint64_t get(const Chunk& c, std::size_t i, unsigned) {
    double d = c.floats[i];
    if (std::isnan(d)) return ~std::uint64_t{0};
    if (d == 0) d = 0.0;  // -0 ties with +0
    std::uint64_t b = std::bit_cast<std::uint64_t>(d);
    return (b & kSignBit) ? ~b : (b | kSignBit);
  }
  static const void* cell(const Chunk& c, std::size_t i) { return c.floats.data() + i; }
};

// Packed codes always come from a key table; the pass never reads cells.
struct PackedKey {
  static std::uint64_t get(const Chunk&, std::size_t, unsigned) { return 0; }
};

struct BoolKey {
  static std::uint64_t get(const Chunk& c, std::size_t i, unsigned) { return c.bools[i]; }
  static const void* cell(const Chunk& c, std::size_t i) { return c.bools.data() + i; }
};

// Keys of one fixed-width cell: cheap enough to read again by row.
template <class Key>
constexpr bool kFixedWidthKey =
    std::is_same_v<Key, IntKey> || std::is_same_v<Key, FloatKey> || std::is_same_v<Key, BoolKey>;

struct TextKey {
  // Bytes [7 depth, 7 depth + 7) big-endian, zero padded, then the number of
  // bytes left from 7 depth, capped at 8. Texts in a run at depth > 0 are
  // longer than 7 depth bytes; shorter ones only meet a key table, which
  // never reads their entry.
  static std::uint64_t get(const Chunk& c, std::size_t i, unsigned depth) {
    std::string_view s = c.text(i);
    std::size_t off = 7 * std::size_t{depth};
    if (s.size() < off) return 0;
    std::size_t rem = s.size() - off;
    unsigned char buf[8] = {};
    if (rem) std::memcpy(buf, s.data() + off, rem < 8 ? rem : 8);
    std::uint64_t w;
    std::memcpy(&w, buf, 8);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    return (w & ~std::uint64_t{0xFF}) | (rem < 8 ? rem : 8);
  }
};

// Texts tied on a key whose length byte is 8 need the next 7 bytes.
inline bool text_continues(std::uint64_t raw_key) {
  return (raw_key & 0xFF) == 8;
}

// Every row's key for one pass, read sequentially from the column. Built
// when a pass visits many rows in scattered order: one load per row then
// replaces the chunk lookup, offsets and text bytes, each a cache miss.
struct KeyTable {
  PodVector<std::uint64_t> keys;         // unflipped
  PodVector<std::uint32_t> narrow_keys;  // packed codes of at most 32 bits, in place of keys
  PodVector<std::uint8_t> valid;         // 1 per row holding a value; empty when unused
  std::uint64_t at(std::uint32_t row) const {
    return narrow_keys.empty() ? keys[row] : narrow_keys[row];
  }
  const void* address(std::uint32_t row) const {
    return narrow_keys.empty() ? static_cast<const void*>(keys.data() + row)
                               : static_cast<const void*>(narrow_keys.data() + row);
  }
};

template <class Key>
std::unique_ptr<KeyTable> build_key_table(const Column& col, unsigned depth, bool with_valid) {
  auto t = std::make_unique<KeyTable>();
  t->keys.resize(col.size());
  if (with_valid) t->valid.resize(col.size());
  detail::for_each_chunk(col, [&](std::size_t k) {
    const Chunk& c = *col.chunks()[k];
    std::uint64_t* keys = t->keys.data() + col.chunk_start(k);
    std::uint8_t* valid = with_valid ? t->valid.data() + col.chunk_start(k) : nullptr;
    auto fill = [&](auto get) {
      detail::for_each_block(c.length, [&](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) {
          bool ok = c.is_valid(i);
          keys[i] = ok ? get(i) : 0;
          if (valid) valid[i] = ok;
        }
      });
    };
    if constexpr (std::is_same_v<Key, IntKey>) {
      visit_ints(c, [&](const auto* v) { fill([v](std::size_t i) { return IntKey::of(v[i]); }); });
    } else {
      fill([&](std::size_t i) { return Key::get(c, i, depth); });
    }
  });
  return t;
}

// Reads the cells of one pass, from the key table when there is one. One
// per task.
template <class Key>
class CellReader {
 public:
  CellReader(const Column& col, const KeyTable* table, unsigned depth, std::uint64_t flip)
      : loc_(col), table_(table), depth_(depth), flip_(flip) {}
  // False for a null cell; otherwise the (flipped) key.
  bool read(std::uint32_t row, std::uint64_t& key) {
    if (table_) {
      if (!table_->valid.empty() && !table_->valid[row]) return false;
      key = table_->at(row) ^ flip_;
      return true;
    }
    std::size_t off;
    const Chunk& c = loc_.find(row, off);
    if (!c.is_valid(off)) return false;
    key = Key::get(c, off, depth_) ^ flip_;
    return true;
  }
  bool valid(std::uint32_t row) {
    if (table_) return table_->valid.empty() || table_->valid[row];
    std::size_t off;
    return loc_.find(row, off).is_valid(off);
  }
  bool has_table() const { return table_ != nullptr; }
  // Starts loading a row's key table entry, so scattered reads overlap.
  void prefetch(std::uint32_t row) {
    if (table_) __builtin_prefetch(table_->address(row));
  }

 private:
  ChunkLocator loc_;
  const KeyTable* table_;
  unsigned depth_;
  std::uint64_t flip_;
};

using RunList = tbb::enumerable_thread_specific<std::vector<Run>>;

struct Scratch {
  std::vector<KeyIdx> a, b;
};

struct Pass {
  const Column& col;
  std::uint64_t flip;  // all ones for a descending key
  bool text;
  bool emit_next;  // a later key exists: ties are worth recording
  bool nulls;      // nulls may occur in this pass
  bool identity;   // perm is not written yet: run row j is start + j
  unsigned depth;
  std::uint32_t* perm;
  const KeyTable* table;  // or null: read the column
  RunList& next;
  RunList& deeper;
  tbb::enumerable_thread_specific<Scratch>& scratch;

  // Records the ties among the m sorted keys key_at(i) whose runs start in
  // [lo, hi); key i sits at perm position base + i.
  template <class KeyAt>
  void ties(KeyAt key_at, std::size_t m, std::size_t lo, std::size_t hi, std::uint32_t base) {
    if (!text && !emit_next) return;
    std::vector<Run>& to_next = next.local();
    std::vector<Run>& to_deeper = deeper.local();
    std::size_t i = lo;
    while (i > 0 && i < hi && key_at(i) == key_at(i - 1))
      ++i;
    while (i < hi) {
      std::uint64_t key = key_at(i);
      std::size_t j = i + 1;
      while (j < m && key_at(j) == key)
        ++j;
      if (j - i >= 2) {
        Run r{base + static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j - i)};
        if (text && text_continues(key ^ flip)) {
          to_deeper.push_back(r);
        } else if (emit_next) {
          to_next.push_back(r);
        }
      }
      i = j;
    }
  }

  template <class Key>
  void small_run(Run r) {
    Scratch& s = scratch.local();
    if (s.a.size() < r.len) {
      s.a.resize(r.len);
      s.b.resize(r.len);
    }
    CellReader<Key> cells(col, table, depth, flip);
    std::uint32_t* rows = perm + r.start;
    std::size_t nn = 0, m = 0;
    for (std::size_t j = 0; j < r.len; ++j) {
      std::uint32_t row = identity ? r.start + static_cast<std::uint32_t>(j) : rows[j];
      std::uint64_t key;
      if (cells.read(row, key)) {
        s.a[m++] = {key, row};
      } else {
        rows[nn++] = row;  // behind the read position: safe in place
      }
    }
    detail::sort_key_idx({s.a.data(), m}, {s.b.data(), m});
    for (std::size_t j = 0; j < m; ++j)
      rows[nn + j] = s.a[j].idx;
    if (emit_next && nn >= 2) next.local().push_back({r.start, static_cast<std::uint32_t>(nn)});
    const KeyIdx* a = s.a.data();
    ties([a](std::size_t i) { return a[i].key; }, m, 0, m,
         r.start + static_cast<std::uint32_t>(nn));
  }

  // Reads (key, row) of the j-th valued row of a large run: rows[j], or
  // base + j while the order is still the identity.
  template <class Key>
  struct Reader {
    CellReader<Key> cells;
    const std::uint32_t* rows;
    std::uint32_t base;
    KeyIdx operator()(std::size_t j) {
      std::uint32_t row = rows ? rows[j] : base + static_cast<std::uint32_t>(j);
      std::uint64_t key = 0;
      cells.read(row, key);
      return {key, row};
    }
    // The key of a valued row, read again once the pairs are in buckets.
    std::uint64_t key_of(std::uint32_t row) {
      std::uint64_t key = 0;
      cells.read(row, key);
      return key;
    }
    void prefetch(std::uint32_t row) { cells.prefetch(row); }
  };

  // Reads the keys of the rows start + j where they lie (parallel_sort_rows).
  template <class Key>
  struct RowReader {
    CellReader<Key> cells;
    ChunkLocator ahead;  // for prefetch, which runs ahead of the reads
    std::uint32_t start;
    bool read(std::size_t j, std::uint64_t& key) { return cells.read(row(j), key); }
    std::uint32_t row(std::size_t j) const { return start + static_cast<std::uint32_t>(j); }
    std::uint64_t key_of(std::uint32_t row) {
      std::uint64_t key = 0;
      cells.read(row, key);
      return key;
    }
    void prefetch(std::uint32_t row) {
      if constexpr (kFixedWidthKey<Key>) {
        if (!cells.has_table()) {
          std::size_t off;
          const Chunk& c = ahead.find(row, off);
          __builtin_prefetch(Key::cell(c, off));
          return;
        }
      }
      cells.prefetch(row);
    }
  };

  template <class Key>
  void large_run(Run r) {
    const std::size_t len = r.len;
    // A run still in row order whose ties nothing refines (a sort by one
    // number column, or by keys that all packed into one code) is sorted
    // from its keys where they lie: no copy of its rows, no array of sorted
    // keys. The keys are a key table's or fixed-width cells.
    if (identity && !text && !emit_next && (table != nullptr || kFixedWidthKey<Key>)) {
      detail::parallel_sort_rows(
          len,
          [&] {
            return RowReader<Key>{CellReader<Key>(col, table, depth, flip), ChunkLocator(col),
                                  r.start};
          },
          perm + r.start);
      return;
    }
    std::uint32_t* rows = perm + r.start;
    auto row_at = [&](std::size_t j) {
      return identity ? r.start + static_cast<std::uint32_t>(j) : rows[j];
    };
    // The rows holding a value, in order, unless they are simply start + j.
    // The sort writes into the run's part of perm, so they are copied out.
    PodVector<std::uint32_t> valued;
    std::size_t nn = 0;
    if (nulls) {
      // Count the nulls per block, then place nulls and values in row order.
      std::size_t blocks = (len + detail::kBlockRows - 1) / detail::kBlockRows;
      std::vector<std::size_t> null_at(blocks + 1, 0);
      detail::for_each_block(len, [&](std::size_t lo, std::size_t hi) {
        CellReader<Key> cells(col, table, depth, flip);
        std::size_t k = 0;
        for (std::size_t j = lo; j < hi; ++j)
          k += !cells.valid(row_at(j));
        null_at[lo / detail::kBlockRows + 1] = k;
      });
      for (std::size_t i = 0; i < blocks; ++i)
        null_at[i + 1] += null_at[i];
      nn = null_at[blocks];
      PodVector<std::uint32_t> null_rows(nn);
      valued.resize(len - nn);
      detail::for_each_block(len, [&](std::size_t lo, std::size_t hi) {
        CellReader<Key> cells(col, table, depth, flip);
        std::size_t z = null_at[lo / detail::kBlockRows];
        std::size_t p = lo - z;
        for (std::size_t j = lo; j < hi; ++j) {
          std::uint32_t row = row_at(j);
          if (cells.valid(row)) {
            valued[p++] = row;
          } else {
            null_rows[z++] = row;
          }
        }
      });
      if (nn) std::memcpy(rows, null_rows.data(), nn * sizeof(std::uint32_t));
      if (emit_next && nn >= 2) next.local().push_back({r.start, static_cast<std::uint32_t>(nn)});
    } else if (!identity) {
      valued.resize(len);
      detail::for_each_block(len, [&](std::size_t lo, std::size_t hi) {
        std::memcpy(valued.data() + lo, rows + lo, (hi - lo) * sizeof(std::uint32_t));
      });
    }
    const std::size_t m = len - nn;
    const std::uint32_t* source = (nulls || !identity) ? valued.data() : nullptr;
    // Sorted keys serve only to find the ties. Without ties to record, keys
    // from a key table (a dense array) are read again by row instead of kept
    // in an array of the run's size; keys read from the cells are kept, as
    // reading scattered cells again costs more than the rest of the sort.
    const bool want_ties = text || emit_next;
    const bool keep_keys = want_ties || table == nullptr;
    PodVector<std::uint64_t> keys(keep_keys ? m : 0);
    detail::parallel_sort_pairs(
        m,
        [&] {
          return Reader<Key>{CellReader<Key>(col, table, depth, flip), source, r.start};
        },
        rows + nn, keep_keys ? keys.data() : nullptr);
    const std::uint32_t base = r.start + static_cast<std::uint32_t>(nn);
    const std::uint64_t* k = keys.data();
    if (want_ties) {
      detail::for_each_block(m, [&](std::size_t lo, std::size_t hi) {
        ties([k](std::size_t i) { return k[i]; }, m, lo, hi, base);
      });
    }
  }

  template <class Key>
  void run_all(const std::vector<Run>& runs) {
    auto one = [&](const Run& r) {
      if (r.len >= detail::kParallelSortMin) {
        large_run<Key>(r);
      } else {
        small_run<Key>(r);
      }
    };
    if (runs.size() == 1) {
      one(runs[0]);
      return;
    }
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, runs.size()),
                      [&](const tbb::blocked_range<std::size_t>& rg) {
                        for (std::size_t i = rg.begin(); i != rg.end(); ++i)
                          one(runs[i]);
                      });
  }
};

std::vector<Run> collect(RunList& lists) {
  std::size_t total = 0;
  for (auto& l : lists)
    total += l.size();
  std::vector<Run> out;
  out.reserve(total);
  for (auto& l : lists)
    out.insert(out.end(), l.begin(), l.end());
  return out;
}

// A key table pays when the runs cover a good part of the column and a
// direct read costs several cache misses (texts) or a chunk search.
bool wants_key_table(const Column& col, const std::vector<Run>& runs) {
  if (col.type() != DataType::Utf8 && col.chunk_count() == 1) return false;
  std::size_t rows = 0;
  for (const Run& r : runs)
    rows += r.len;
  return rows >= std::max<std::size_t>(col.size() / 8, detail::kParallelSortMin);
}

// A zero-filled index vector. Its storage is asked for transparent huge
// pages before it is touched: fresh 4 KiB pages cost more to fault in here
// than the sort spends on them.
std::vector<std::uint32_t> make_index_vector(std::size_t n) {
  std::vector<std::uint32_t> v;
  v.reserve(n);
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  auto lo = (reinterpret_cast<std::uintptr_t>(v.data()) + kHuge - 1) & ~(kHuge - 1);
  auto hi = (reinterpret_cast<std::uintptr_t>(v.data() + n)) & ~(kHuge - 1);
  if (hi > lo) ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
  v.resize(n);
  return v;
}

}  // namespace

Result<std::vector<std::uint32_t>> arg_sort(std::span<const SortColumn> keys) {
  if (keys.empty()) return fail(ErrorKind::InvalidArgument, "arg_sort needs at least one key");
  const std::size_t n = keys[0].column.size();
  for (const SortColumn& k : keys) {
    if (k.column.size() != n) {
      return fail(ErrorKind::InvalidArgument,
                  fmt::format("sort keys have different lengths ({} and {})", n, k.column.size()));
    }
  }
  if (n > std::numeric_limits<std::uint32_t>::max()) {
    return fail(ErrorKind::InvalidArgument,
                fmt::format("{} rows do not fit 32-bit row indices", n));
  }
  std::vector<std::uint32_t> perm = make_index_vector(n);
  std::vector<Run> runs;
  if (n >= 2) runs.push_back({0, static_cast<std::uint32_t>(n)});
  bool identity = true;
  tbb::enumerable_thread_specific<Scratch> scratch;
  std::size_t first_key = 0;
  if (!runs.empty()) {
    if (std::optional<detail::PackedKeys> packed = detail::pack_leading_keys(keys)) {
      KeyTable table;
      table.keys = std::move(packed->codes);
      table.narrow_keys = std::move(packed->narrow_codes);
      first_key = packed->key_count;
      RunList next, deeper;
      Pass pass{keys[0].column, 0,    false,  first_key < keys.size(),
                false,          true, 0,      perm.data(),
                &table,         next, deeper, scratch};
      pass.run_all<PackedKey>(runs);
      identity = false;
      runs = collect(next);
    }
  }
  for (std::size_t k = first_key; k < keys.size() && !runs.empty(); ++k) {
    const Column& col = keys[k].column;
    if (col.type() == DataType::Null) continue;  // every row ties
    std::vector<Run> next_all;
    std::vector<Run> cur = std::move(runs);
    for (unsigned depth = 0; !cur.empty(); ++depth) {
      const bool nulls = depth == 0 && col.null_count() != 0;
      std::unique_ptr<KeyTable> table;
      if (!identity && wants_key_table(col, cur)) {
        switch (col.type()) {
          case DataType::Int64:
            table = build_key_table<IntKey>(col, depth, nulls);
            break;
          case DataType::Float64:
            table = build_key_table<FloatKey>(col, depth, nulls);
            break;
          case DataType::Bool:
            table = build_key_table<BoolKey>(col, depth, nulls);
            break;
          case DataType::Utf8:
            table = build_key_table<TextKey>(col, depth, nulls);
            break;
          case DataType::Null:
            break;
        }
      }
      RunList next, deeper;
      Pass pass{col,
                keys[k].descending ? ~std::uint64_t{0} : 0,
                col.type() == DataType::Utf8,
                k + 1 < keys.size(),
                nulls,
                identity,
                depth,
                perm.data(),
                table.get(),
                next,
                deeper,
                scratch};
      switch (col.type()) {
        case DataType::Int64:
          pass.run_all<IntKey>(cur);
          break;
        case DataType::Float64:
          pass.run_all<FloatKey>(cur);
          break;
        case DataType::Bool:
          pass.run_all<BoolKey>(cur);
          break;
        case DataType::Utf8:
          pass.run_all<TextKey>(cur);
          break;
        case DataType::Null:
          break;
      }
      identity = false;
      std::vector<Run> more = collect(next);
      if (next_all.empty()) {
        next_all = std::move(more);
      } else {
        next_all.insert(next_all.end(), more.begin(), more.end());
      }
      cur = collect(deeper);
    }
    runs = std::move(next_all);
  }
  if (identity) {
    std::uint32_t* p = perm.data();
    detail::for_each_block(n, [&](std::size_t lo, std::size_t hi) {
      for (std::size_t i = lo; i < hi; ++i)
        p[i] = static_cast<std::uint32_t>(i);
    });
  }
  return perm;
}

}  // namespace velmora::frame

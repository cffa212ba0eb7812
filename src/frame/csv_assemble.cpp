#include "frame/csv_assemble.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <sys/mman.h>

namespace velmora::frame::detail {

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHuge = std::size_t{2} << 20;
// Bytes one task of a background copy moves, about: enough to outweigh
// its scheduling, little enough that an 8 MiB batch still spreads over
// the cores.
constexpr std::size_t kCopyTaskBytes = std::size_t{256} << 10;
// Chunk objects allocated together (see ChunkAssembly).
constexpr std::size_t kChunkHeaderGroup = 1024;
// From this many columns the chunk objects are made on the workers: below,
// a handful of groups costs less than sharing them out.
constexpr std::size_t kParallelChunkColumns = 16384;

// kBigOutputBytes unless lowered.
std::atomic<std::size_t> big_output_bytes{kBigOutputBytes};

// Below this a call's columns go to the ordinary allocator: a mapping of our
// own would waste a page per vector on small reads.
std::size_t arena_min() {
  return big_output_bytes.load(std::memory_order_relaxed);
}

// Vectors below this go to the ordinary allocator even when there is an
// arena: each arena vector takes whole pages, which on a wide table (many
// columns, few rows per batch) would cost far more than the values.
std::size_t arena_vector_min() {
  return arena_min() / 16;
}

std::size_t page_round(std::size_t b) {
  return (b + kPage - 1) & ~(kPage - 1);
}

// The arena bytes a vector of `bytes` takes: none when it is small.
std::size_t arena_bytes(std::size_t bytes) {
  return bytes >= arena_vector_min() ? page_round(bytes) : 0;
}

// Hands out page-aligned ranges of private huge-page mappings shared by all
// calls, each range unmapped on its own by the chunk (or slab) that adopts
// it. One batch's columns rarely fill whole 2 MiB pages: with a mapping per
// call, the last part of each fell back to 4 KiB pages, and those faults were
// most of a load's faults. Consecutive calls continue where the last ended,
// so only the end of a region is ever short of a huge page.
class RegionPool {
 public:
  static RegionPool& shared() {
    static auto* pool = new RegionPool();  // never destroyed: chunks outlive statics
    return *pool;
  }

  // `bytes` is a multiple of the page size.
  char* take(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    if (static_cast<std::size_t>(end_ - next_) < bytes) start_region(bytes);
    char* p = next_;
    next_ += bytes;
    return p;
  }

 private:
  static constexpr std::size_t kRegionBytes = std::size_t{64} << 20;

  static std::uintptr_t huge_round(std::uintptr_t a) {
    return (a + kHuge - 1) & ~(std::uintptr_t{kHuge} - 1);
  }

  void start_region(std::size_t bytes) {
    const std::size_t size = huge_round(std::max(bytes, kRegionBytes));
    const std::size_t len = size + kHuge;
    void* raw = ::mmap(nullptr, len, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = huge_round(start);
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t tail = aligned + size;
    if (start + len > tail) ::munmap(reinterpret_cast<void*>(tail), start + len - tail);
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // advisory
    // The old region's rest was never handed out: nothing else unmaps it.
    if (next_ < end_) ::munmap(next_, static_cast<std::size_t>(end_ - next_));
    next_ = reinterpret_cast<char*>(aligned);
    end_ = next_ + size;
  }

  std::mutex mutex_;
  char* next_ = nullptr;  // guarded by mutex_
  char* end_ = nullptr;   // guarded by mutex_
};

// The widest element any vector holds: a wide table has hundreds of
// thousands of these vectors, most a few hundred bytes, so rounding each to a
// cache line would add a tenth to its text.
constexpr std::size_t kSlabAlign = alignof(std::uint64_t);

std::size_t slab_round(std::size_t b) {
  return (b + kSlabAlign - 1) & ~(kSlabAlign - 1);
}

// The small vectors of one call, packed into one block that every chunk
// borrowing from it keeps alive. A column costs its values plus a few bytes
// of alignment, not a page per vector; the block goes when its last chunk
// does. Big blocks come from the huge-page regions, first touched by the copy
// tasks.
class Slab {
 public:
  explicit Slab(std::size_t bytes) {
    if (bytes == 0) return;
    if (bytes >= arena_min()) {
      const std::size_t len = page_round(bytes);
      void* raw = RegionPool::shared().take(len);
      block_ = std::shared_ptr<void>(raw, [len](void* p) { ::munmap(p, len); });
    } else {
      void* raw = std::aligned_alloc(kSlabAlign, slab_round(bytes));
      if (!raw) throw std::bad_alloc();
      block_ = std::shared_ptr<void>(raw, [](void* p) { std::free(p); });
    }
  }
  const std::shared_ptr<void>& block() const { return block_; }
  char* base() const { return static_cast<char*>(block_.get()); }

 private:
  std::shared_ptr<void> block_;
};

// Byte offsets of a column's first vector in the arena and in the slab.
struct VectorCursor {
  std::size_t arena = 0;
  std::size_t slab = 0;
};

// Carves one column's vectors, n uninitialised elements each: a big vector
// from the arena when there is one (arena not null), a small one from the
// slab. Either way borrowed: the chunk owns the arena range of its big
// vectors (consecutive in the arena) as one mapping.
struct Carver {
  char* arena;
  char* slab;
  template <class T>
  PodVector<T> vector(std::size_t n) {
    if (n == 0) return {};
    const std::size_t bytes = n * sizeof(T);
    char*& from = arena && arena_bytes(bytes) != 0 ? arena : slab;
    T* p = reinterpret_cast<T*>(from);
    from += &from == &arena ? page_round(bytes) : slab_round(bytes);
    return PodVector<T>::borrow(p, n);
  }
};

struct ColumnPlan {
  std::size_t nulls = 0;
  std::size_t bytes = 0;  // Utf8 payload
  bool narrow = false;    // Int64: every piece's values fit 32 bits
  // Int64 and Float64: the pieces' value bounds, taken in row order as the
  // pieces took theirs, so that they are the chunk's own.
  std::int64_t int_lo = kNoIntBounds.first, int_hi = kNoIntBounds.second;
  double float_lo = kNoFloatBounds.first, float_hi = kNoFloatBounds.second;
};

// The byte sizes of the vectors a column's chunk gets (0: none).
std::array<std::size_t, 3> column_vectors(DataType t, std::size_t rows, const ColumnPlan& plan) {
  std::array<std::size_t, 3> v{};
  if (plan.nulls && t != DataType::Null) v[0] = (rows + 63) / 64 * 8;
  switch (t) {
    case DataType::Int64:
      v[1] = rows * (plan.narrow ? 4 : 8);
      break;
    case DataType::Float64:
      v[1] = rows * 8;
      break;
    case DataType::Bool:
      v[1] = rows;
      break;
    case DataType::Utf8:
      v[1] = (rows + 1) * sizeof(std::uint32_t);
      v[2] = plan.bytes;
      break;
    case DataType::Null:
      break;
  }
  return v;
}

void fill_validity(Chunk& chunk, std::span<PieceScratch* const> pieces,
                   const std::vector<std::size_t>& row_base, std::size_t col) {
  std::uint64_t* words = chunk.validity.data();
  std::size_t n = chunk.validity.size();
  std::memset(words, 0xff, n * 8);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    for (std::uint64_t r : pieces[k]->columns[col].null_rows) {
      std::size_t g = row_base[k] + r;
      words[g >> 6] &= ~(std::uint64_t{1} << (g & 63));
    }
  }
  if (chunk.length % 64) words[n - 1] &= (std::uint64_t{1} << (chunk.length % 64)) - 1;
}

}  // namespace

ScopedBigOutputBytes::ScopedBigOutputBytes(std::size_t bytes)
    : saved_(big_output_bytes.exchange(bytes)) {}

ScopedBigOutputBytes::~ScopedBigOutputBytes() {
  big_output_bytes.store(saved_);
}

std::optional<std::size_t> text_over_limit(std::span<PieceScratch* const> pieces,
                                           const std::vector<DataType>& types) {
  const std::size_t limit = chunk_text_limit();
  for (std::size_t c = 0; c < types.size(); ++c) {
    if (types[c] != DataType::Utf8) continue;
    std::size_t bytes = 0;
    for (const PieceScratch* p : pieces) {
      if (p->columns[c].too_much_text) return c;
      bytes += p->columns[c].bytes.size();
    }
    if (bytes > limit) return c;
  }
  return std::nullopt;
}

struct ChunkAssembly::State {
  std::vector<PieceScratch*> pieces;
  std::vector<std::size_t> row_base;
  std::vector<ColumnPlan> plans;
  // Piece k's first text byte in column c at [c * pieces + k]: one vector for
  // all columns, as a wide table has thousands of them per batch.
  std::vector<std::size_t> byte_base;
  std::vector<std::shared_ptr<Chunk>> chunks;
  std::size_t rows = 0;
  // Last: destroyed first, so the copy is over before the rest goes.
  std::unique_ptr<BackgroundLoop> copying;

  void copy(std::size_t task);
};

// Task k * ncols + c copies piece k's part of column c; the last ncols tasks
// write the validity bitmaps, whose words straddle pieces.
void ChunkAssembly::State::copy(std::size_t task) {
  const std::size_t ncols = chunks.size();
  const std::size_t npieces = pieces.size();
  if (task >= npieces * ncols) {
    std::size_t c = task - npieces * ncols;
    Chunk& ch = *chunks[c];
    if (!ch.validity.empty()) fill_validity(ch, pieces, row_base, c);
    if (ch.type == DataType::Utf8) ch.offsets[rows] = static_cast<std::uint32_t>(plans[c].bytes);
    return;
  }
  std::size_t k = task / ncols;
  std::size_t c = task % ncols;
  const ColumnScratch& s = pieces[k]->columns[c];
  const std::size_t n = pieces[k]->rows;
  const std::size_t at = row_base[k];
  Chunk& ch = *chunks[c];
  if (n == 0) return;
  switch (ch.type) {
    case DataType::Int64:
      if (ch.narrow_ints()) {
        std::int32_t* dst = ch.ints32.data() + at;
        const std::int64_t* src = s.ints.data();
        for (std::size_t i = 0; i < n; ++i)
          dst[i] = static_cast<std::int32_t>(src[i]);  // in range: the plan checked the bounds
      } else {
        std::memcpy(ch.ints.data() + at, s.ints.data(), n * 8);
      }
      break;
    case DataType::Float64:
      std::memcpy(ch.floats.data() + at, s.floats.data(), n * 8);
      break;
    case DataType::Bool:
      std::memcpy(ch.bools.data() + at, s.bools.data(), n);
      break;
    case DataType::Utf8: {
      // Both within the limit (checked by the caller), so the sums fit.
      const std::uint64_t base = byte_base[c * npieces + k];
      std::uint32_t* dst = ch.offsets.data() + at;
      const std::uint32_t* src = s.offsets.data();
      if (base == 0) {
        std::memcpy(dst, src, n * sizeof(std::uint32_t));  // the first piece
      } else {
        for (std::size_t i = 0; i < n; ++i)
          dst[i] = static_cast<std::uint32_t>(std::uint64_t{src[i]} + base);
      }
      if (!s.bytes.empty()) std::memcpy(ch.bytes.data() + base, s.bytes.data(), s.bytes.size());
      break;
    }
    case DataType::Null:
      break;
  }
}

ChunkAssembly::ChunkAssembly(std::span<PieceScratch* const> pieces,
                             const std::vector<DataType>& types, Workers& workers)
    : state_(std::make_unique<State>()) {
  State& st = *state_;
  const std::size_t ncols = types.size();
  const std::size_t npieces = pieces.size();
  st.pieces.assign(pieces.begin(), pieces.end());
  st.row_base.assign(npieces + 1, 0);
  for (std::size_t k = 0; k < npieces; ++k)
    st.row_base[k + 1] = st.row_base[k] + pieces[k]->rows;
  const std::size_t rows = st.row_base[npieces];
  st.rows = rows;
  st.chunks.resize(ncols);
  if (rows == 0) return;

  std::vector<ColumnPlan>& plans = st.plans;
  plans.resize(ncols);
  st.byte_base.resize(ncols * npieces);
  std::size_t footprint = 0;   // bytes of the big vectors, page-rounded
  std::size_t data_bytes = 0;  // bytes of all vectors
  for (std::size_t c = 0; c < ncols; ++c) {
    ColumnPlan& p = plans[c];
    p.narrow = types[c] == DataType::Int64;
    for (std::size_t k = 0; k < npieces; ++k) {
      const ColumnScratch& s = pieces[k]->columns[c];
      p.narrow = p.narrow && fits_narrow_ints(s.int_lo, s.int_hi);
      p.int_lo = std::min(p.int_lo, s.int_lo);
      p.int_hi = std::max(p.int_hi, s.int_hi);
      p.float_lo = s.float_lo < p.float_lo ? s.float_lo : p.float_lo;
      p.float_hi = s.float_hi > p.float_hi ? s.float_hi : p.float_hi;
      p.nulls += s.null_rows.size();
      st.byte_base[c * npieces + k] = p.bytes;
      p.bytes += s.bytes.size();
    }
    for (std::size_t b : column_vectors(types[c], rows, p)) {
      footprint += arena_bytes(b);
      data_bytes += b;
    }
  }

  // The big vectors of the call, carved out of the shared regions.
  const bool has_arena = footprint >= arena_min();
  auto in_slab = [&](std::size_t b) { return b != 0 && !(has_arena && arena_bytes(b) != 0); };
  // Where each column's vectors start in the arena and the slab, in column
  // order as before, so that the chunks can then be made in parallel.
  std::vector<VectorCursor> starts(ncols + 1);
  std::size_t slab_size = 0;
  std::size_t arena_size = 0;
  for (std::size_t c = 0; c < ncols; ++c) {
    starts[c] = {arena_size, slab_size};
    for (std::size_t b : column_vectors(types[c], rows, plans[c])) {
      if (in_slab(b)) {
        slab_size += slab_round(b);
      } else if (b != 0) {
        arena_size += page_round(b);
      }
    }
  }
  starts[ncols] = {arena_size, slab_size};
  Slab slab(slab_size);
  char* const arena_base = arena_size != 0 ? RegionPool::shared().take(arena_size) : nullptr;
  char* const slab_base = slab.base();
  // The chunks without a mapping of their own live in arrays that each of
  // them keeps alive, as their values keep the slab: a wide table makes
  // hundreds of thousands of chunks per call, and one allocation each was
  // most of its load. The arrays stay small enough for the heap to reuse
  // their memory from call to call: one array for all would be a fresh
  // mapping each time, every page of it faulted in again. A chunk with a
  // mapping gets its own object, so that its mapping goes with it alone.
  // A group of columns is one task (on the workers for a wide table): its
  // chunks are first touched there.
  const std::size_t groups = (ncols + kChunkHeaderGroup - 1) / kChunkHeaderGroup;
  auto make_group = [&](std::size_t g) {
    const std::size_t c0 = g * kChunkHeaderGroup;
    const std::size_t c1 = std::min(ncols, c0 + kChunkHeaderGroup);
    std::size_t unmapped = 0;
    for (std::size_t c = c0; c < c1; ++c)
      unmapped += starts[c + 1].arena == starts[c].arena ? 1 : 0;
    std::shared_ptr<std::vector<Chunk>> headers;
    if (unmapped) headers = std::make_shared<std::vector<Chunk>>(unmapped);
    std::size_t next_header = 0;
    for (std::size_t c = c0; c < c1; ++c) {
      const bool maps = starts[c + 1].arena != starts[c].arena;
      std::shared_ptr<Chunk> ch = maps
                                      ? std::make_shared<Chunk>()
                                      : std::shared_ptr<Chunk>(headers, &(*headers)[next_header++]);
      if (starts[c + 1].slab != starts[c].slab) ch->backing = slab.block();
      char* const mapped = arena_base + starts[c].arena;
      Carver at{has_arena ? mapped : nullptr, slab_base + starts[c].slab};
      ch->type = types[c];
      ch->length = rows;
      const ColumnPlan& p = plans[c];
      if (types[c] == DataType::Null) {
        ch->null_count = rows;
      } else {
        ch->null_count = p.nulls;
        if (p.nulls) ch->validity = at.vector<std::uint64_t>((rows + 63) / 64);
      }
      switch (types[c]) {
        case DataType::Int64:
          if (p.narrow) {
            ch->ints32 = at.vector<std::int32_t>(rows);
          } else {
            ch->ints = at.vector<std::int64_t>(rows);
          }
          ch->value_bounds.emplace(static_cast<double>(p.int_lo), static_cast<double>(p.int_hi));
          break;
        case DataType::Float64:
          ch->floats = at.vector<double>(rows);
          ch->value_bounds.emplace(p.float_lo, p.float_hi);
          break;
        case DataType::Bool:
          ch->bools = at.vector<std::uint8_t>(rows);
          break;
        case DataType::Utf8:
          ch->offsets = at.vector<std::uint32_t>(rows + 1);
          ch->bytes = at.vector<char>(p.bytes);
          break;
        case DataType::Null:
          break;
      }
      if (maps) ch->mapping = OwnedMapping(mapped, starts[c + 1].arena - starts[c].arena);
      st.chunks[c] = std::move(ch);
    }
  };
  if (ncols >= kParallelChunkColumns) {
    workers.for_each(groups, make_group);
  } else {
    for (std::size_t g = 0; g < groups; ++g)
      make_group(g);
  }

  // Small outputs are copied on the calling thread: waking workers would
  // cost more. Big ones are first touched by the workers that copy them.
  const std::size_t tasks = npieces * ncols + ncols;
  if (data_bytes >= arena_min()) {
    // Consecutive tasks go together up to about kCopyTaskBytes each: a wide
    // table's copy is otherwise thousands of tasks of a few hundred bytes.
    const std::size_t per = std::max<std::size_t>(1, tasks * kCopyTaskBytes / data_bytes);
    st.copying = workers.start((tasks + per - 1) / per, [s = &st, per, tasks](std::size_t g) {
      for (std::size_t t = g * per; t < std::min(tasks, (g + 1) * per); ++t)
        s->copy(t);
    });
  } else {
    for (std::size_t t = 0; t < tasks; ++t)
      st.copy(t);
  }
}

ChunkAssembly::~ChunkAssembly() = default;

std::vector<ChunkPtr> ChunkAssembly::finish() {
  State& st = *state_;
  if (st.copying) st.copying->wait();
  std::vector<ChunkPtr> out(st.chunks.size());
  for (std::size_t c = 0; c < st.chunks.size(); ++c)
    out[c] = std::move(st.chunks[c]);
  return out;
}

std::vector<ChunkPtr> assemble_chunks(std::span<PieceScratch* const> pieces,
                                      const std::vector<DataType>& types, Workers& workers) {
  ChunkAssembly assembly(pieces, types, workers);
  return assembly.finish();
}

}  // namespace velmora::frame::detail

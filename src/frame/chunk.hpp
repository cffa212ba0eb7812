#pragma once
// One immutable run of values of a column. Built once by a ChunkBuilder (or a
// parser writing the fields directly), then shared read-only between threads
// through ChunkPtr. Nothing may change a Chunk after it is wrapped.
//
// Utf8 chunks address their payload with 32-bit offsets: on text-heavy tables
// the offsets are the largest part after the text, and 64-bit ones do not fit
// the memory budget of a load. Invariant: the bytes a Utf8 chunk addresses
// (offsets[length]) never pass kMaxChunkTextBytes. Every producer keeps it by
// starting a new chunk instead: concat, gather and the casts to String split
// their output between rows, the CSV reader makes one chunk per 64 MiB of
// input, and ChunkBuilder leaves it to its callers (see there). Consumers may
// therefore do offset arithmetic in 32 bits.

#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "frame/pod_vector.hpp"
#include "frame/types.hpp"

namespace velmora::frame {

// Most payload bytes one Utf8 chunk can address.
inline constexpr std::size_t kMaxChunkTextBytes = std::numeric_limits<std::uint32_t>::max();

namespace detail {
inline std::atomic<std::size_t> chunk_text_limit_bytes{kMaxChunkTextBytes};

// The payload limit producers apply: kMaxChunkTextBytes, or a smaller value
// while a ScopedChunkTextLimit is alive.
inline std::size_t chunk_text_limit() {
  return chunk_text_limit_bytes.load(std::memory_order_relaxed);
}

// Lowers the limit for its lifetime so tests reach the splitting paths
// without gigabytes of text. Only while no kernel runs on another thread.
class ScopedChunkTextLimit {
 public:
  explicit ScopedChunkTextLimit(std::size_t bytes);
  ~ScopedChunkTextLimit();
  ScopedChunkTextLimit(const ScopedChunkTextLimit&) = delete;
  ScopedChunkTextLimit& operator=(const ScopedChunkTextLimit&) = delete;

 private:
  std::size_t saved_;
};

// Reports a producer that broke the limit and aborts: offsets past it would
// silently wrap and show other cells' text.
[[noreturn]] void chunk_text_overflow(std::size_t bytes);
}  // namespace detail

struct Chunk {
  // Keeps alive the memory that vectors borrowed from (PodVector::borrow):
  // producers pack the small vectors of many chunks into one block.
  std::shared_ptr<const void> backing;
  // The mapping that big vectors of this chunk alone borrow from.
  detail::OwnedMapping mapping;
  DataType type = DataType::Null;
  std::size_t length = 0;
  std::size_t null_count = 0;
  // Bit i set = row i holds a value. Empty when null_count == 0 (all valid),
  // except for Null chunks, where every row is null and no bitmap is kept.
  PodVector<std::uint64_t> validity;
  // Int64 values live in exactly one of ints and ints32: ints32 (4 bytes a
  // row) when the producer knew every value of the chunk fits 32 bits, else
  // ints. Width is storage only; readers go through int_at() or visit_ints().
  PodVector<std::int64_t> ints;      // Int64, wide
  PodVector<std::int32_t> ints32;    // Int64, narrow
  PodVector<double> floats;          // Float64
  PodVector<std::uint8_t> bools;     // Bool, 0 or 1 per row
  PodVector<std::uint32_t> offsets;  // Utf8: length + 1 entries into bytes
  PodVector<char> bytes;             // Utf8 payload, UTF-8
  // Int64 and Float64: the least and the greatest valid value as doubles,
  // NaN never taken (the first above the second when no valid value is a
  // number), set by a producer that met every value as it wrote it (the CSV
  // reader), so that readers of the range need not scan the values again.
  // Unset otherwise.
  std::optional<std::pair<double, double>> value_bounds;

  bool is_valid(std::size_t i) const {
    if (type == DataType::Null) return false;
    if (null_count == 0) return true;
    return (validity[i >> 6] >> (i & 63)) & 1;
  }
  bool narrow_ints() const { return !ints32.empty(); }
  std::int64_t int_at(std::size_t i) const { return narrow_ints() ? ints32[i] : ints[i]; }
  std::string_view text(std::size_t i) const {
    return {bytes.data() + offsets[i], static_cast<std::size_t>(offsets[i + 1] - offsets[i])};
  }
  // Bytes of payload this chunk holds, for memory accounting.
  std::size_t byte_size() const;
};

using ChunkPtr = std::shared_ptr<const Chunk>;

// Calls f(values) with an Int64 chunk's values as stored, a const int32_t* or
// a const int64_t*: kernels instantiate their loop for both widths and pick
// one per chunk, not per row.
template <class F>
decltype(auto) visit_ints(const Chunk& c, F&& f) {
  if (c.narrow_ints()) return f(c.ints32.data());
  return f(c.ints.data());
}

// Whether every value in [lo, hi] fits a narrow Int64 chunk.
inline bool fits_narrow_ints(std::int64_t lo, std::int64_t hi) {
  return lo >= std::numeric_limits<std::int32_t>::min() &&
         hi <= std::numeric_limits<std::int32_t>::max();
}

// Appends values of one type. Validity is only materialised once a null
// appears, so columns without nulls pay nothing for it.
//
// Text past the chunk text limit is the caller's to prevent: a caller that
// may meet that much text checks fits_text() and calls finish() to start the
// next chunk. push_text() aborts rather than build a broken chunk. (Builders
// serve tests and small outputs; the bulk producers split on their own.)
class ChunkBuilder {
 public:
  explicit ChunkBuilder(DataType type, std::size_t reserve_rows = 0, std::size_t reserve_bytes = 0);

  DataType type() const { return chunk_->type; }
  std::size_t size() const { return chunk_->length; }

  void push_null();
  void push_i64(std::int64_t v) {
    chunk_->ints.push_back(v);
    mark_valid();
  }
  void push_f64(double v) {
    chunk_->floats.push_back(v);
    mark_valid();
  }
  void push_bool(bool v) {
    chunk_->bools.push_back(v ? 1 : 0);
    mark_valid();
  }
  // Whether push_text(s) with s.size() == bytes keeps the chunk within the limit.
  bool fits_text(std::size_t bytes) const {
    std::size_t limit = detail::chunk_text_limit();
    return bytes <= limit && chunk_->bytes.size() <= limit - bytes;
  }
  void push_text(std::string_view s) {
    if (!fits_text(s.size())) detail::chunk_text_overflow(chunk_->bytes.size() + s.size());
    chunk_->bytes.append(s.data(), s.size());
    chunk_->offsets.push_back(static_cast<std::uint32_t>(chunk_->bytes.size()));
    mark_valid();
  }

  // Freezes the chunk; the builder is empty afterwards.
  ChunkPtr finish();

 private:
  void mark_valid() {
    if (chunk_->null_count != 0) set_bit(chunk_->length, true);
    ++chunk_->length;
  }
  void set_bit(std::size_t i, bool v);
  std::unique_ptr<Chunk> chunk_;
};

// A chunk of `length` nulls of the given type.
ChunkPtr make_null_chunk(DataType type, std::size_t length);

}  // namespace velmora::frame

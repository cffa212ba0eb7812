#pragma once
// One immutable run of values of a column. Built once by a ChunkBuilder (or a
// parser writing the fields directly), then shared read-only between threads
// through ChunkPtr. Nothing may change a Chunk after it is wrapped.

#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>

#include "frame/pod_vector.hpp"
#include "frame/types.hpp"

namespace velmora::frame {

struct Chunk {
  DataType type = DataType::Null;
  std::size_t length = 0;
  std::size_t null_count = 0;
  // Bit i set = row i holds a value. Empty when null_count == 0 (all valid),
  // except for Null chunks, where every row is null and no bitmap is kept.
  PodVector<std::uint64_t> validity;
  PodVector<std::int64_t> ints;      // Int64
  PodVector<double> floats;          // Float64
  PodVector<std::uint8_t> bools;     // Bool, 0 or 1 per row
  PodVector<std::uint64_t> offsets;  // Utf8: length + 1 entries into bytes
  PodVector<char> bytes;             // Utf8 payload, UTF-8

  bool is_valid(std::size_t i) const {
    if (type == DataType::Null) return false;
    if (null_count == 0) return true;
    return (validity[i >> 6] >> (i & 63)) & 1;
  }
  std::string_view text(std::size_t i) const {
    return {bytes.data() + offsets[i], static_cast<std::size_t>(offsets[i + 1] - offsets[i])};
  }
  // Bytes of payload this chunk holds, for memory accounting.
  std::size_t byte_size() const;
};

using ChunkPtr = std::shared_ptr<const Chunk>;

// Appends values of one type. Validity is only materialised once a null
// appears, so columns without nulls pay nothing for it.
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
  void push_text(std::string_view s) {
    chunk_->bytes.append(s.data(), s.size());
    chunk_->offsets.push_back(chunk_->bytes.size());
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

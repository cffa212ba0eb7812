#pragma once
// A column: an immutable list of chunks of one type. Copying a Column copies
// the chunk pointers only, so snapshots for worker threads are cheap and later
// appends to one copy never show in another.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "frame/chunk.hpp"
#include "frame/value.hpp"

namespace velmora::frame {

class Column {
 public:
  Column() = default;  // an empty Null column
  explicit Column(DataType type) : type_(type) {}
  Column(DataType type, std::vector<ChunkPtr> chunks);  // chunks must all be of `type`
  static Column from_chunk(ChunkPtr chunk);
  static Column nulls(DataType type, std::size_t length);

  DataType type() const { return type_; }
  std::size_t size() const { return starts_.empty() ? 0 : starts_.back(); }
  std::size_t null_count() const { return null_count_; }
  const std::vector<ChunkPtr>& chunks() const { return chunks_; }
  std::size_t chunk_count() const { return chunks_.size(); }
  // First row of chunk i; chunk_start(chunk_count()) == size().
  std::size_t chunk_start(std::size_t i) const { return starts_[i]; }

  struct Location {
    std::size_t chunk;
    std::size_t offset;
  };
  // row < size(); O(log chunks).
  Location locate(std::size_t row) const;

  bool is_null(std::size_t row) const;
  // Null for a null cell; row must be < size().
  Value value(std::size_t row) const;

  // Rows of `below` after this column's rows. Schema mismatch when the types differ,
  // except that a Null column stacks onto anything and takes the other's type.
  Result<Column> appended(const Column& below) const;
  // The same in place, costing the chunks of `below` only (a load appends
  // thousands of batches). On error this column is unchanged.
  Result<void> append(const Column& below);
  // The type appended() would give, or the schema mismatch it would report.
  Result<DataType> stacked_type(const Column& below) const;
  // Rows [offset, offset + length) clamped to the column; shares the chunks.
  Column slice(std::size_t offset, std::size_t length) const;
  // The same values in as few chunks as the text offset width allows: one,
  // except for a Utf8 column with more text than one chunk can address.
  // Returns this column when that would not merge anything.
  Column rechunked() const;

 private:
  void push_chunk(ChunkPtr c);

  DataType type_ = DataType::Null;
  std::vector<ChunkPtr> chunks_;
  std::vector<std::size_t> starts_;  // prefix sums, chunks_.size() + 1 entries when non-empty
  std::size_t null_count_ = 0;
};

// The rows of chunks of one type, in order, in as few chunks as the text
// offset width allows (parallel copy). Fixed-width types give one chunk; Utf8
// output is filled up to the chunk text limit and cut between rows. An output
// that would hold exactly one input chunk is that chunk, not a copy, so
// concatenating the result again copies nothing. No rows, no chunks.
std::vector<ChunkPtr> concat_chunks(DataType type, std::span<const ChunkPtr> chunks);

// Rows [offset, offset + length) of one chunk as a new chunk (copies).
ChunkPtr slice_chunk(const Chunk& chunk, std::size_t offset, std::size_t length);

// The value at `offset` (< c.length) of chunk `c`; null for a null cell.
Value chunk_value(const Chunk& c, std::size_t offset);

}  // namespace velmora::frame

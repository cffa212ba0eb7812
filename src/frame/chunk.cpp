/*
 * Builds chunks row by row and holds the process-wide text limit that producers consult. A builder
 * fills a private chunk, adds a validity bitmap at the first null, and gives the chunk away as
 * read-only in finish(), after which it starts on a fresh one. Each push keeps the value vector,
 * the bitmap and the row count in step.
 */
#include "frame/chunk.hpp"

#include <cstdio>
#include <cstdlib>

namespace velmora::frame {

namespace detail {

// exchange() returns the limit in force before, so nested scopes restore correctly when destroyed
// in reverse order. Larger requests are clamped to what 32-bit offsets can address.
ScopedChunkTextLimit::ScopedChunkTextLimit(std::size_t bytes)
    : saved_(chunk_text_limit_bytes.exchange(bytes < kMaxChunkTextBytes ? bytes
                                                                        : kMaxChunkTextBytes)) {}

ScopedChunkTextLimit::~ScopedChunkTextLimit() {
  chunk_text_limit_bytes.store(saved_);
}

void chunk_text_overflow(std::size_t bytes) {
  std::fprintf(stderr, "velmora: %zu bytes of text in one chunk, more than its %zu-byte limit\n",
               bytes, chunk_text_limit());
  std::abort();
}

}  // namespace detail

// Counts elements in use, not reserved capacity, and includes vectors that borrow their memory.
std::size_t Chunk::byte_size() const {
  return validity.size() * 8 + ints.size() * 8 + ints32.size() * 4 + floats.size() * 8 +
         bools.size() + offsets.size() * sizeof(offsets[0]) + bytes.size();
}

ChunkBuilder::ChunkBuilder(DataType type, std::size_t reserve_rows, std::size_t reserve_bytes)
    : chunk_(std::make_unique<Chunk>()) {
  chunk_->type = type;
  switch (type) {
    case DataType::Int64:
      chunk_->ints.reserve(reserve_rows);
      break;
    case DataType::Float64:
      chunk_->floats.reserve(reserve_rows);
      break;
    case DataType::Bool:
      chunk_->bools.reserve(reserve_rows);
      break;
    case DataType::Utf8:
      chunk_->offsets.reserve(reserve_rows + 1);
      // Row i spans offsets[i] to offsets[i + 1], so the first row needs a start before any text
      // arrives.
      chunk_->offsets.push_back(0);
      chunk_->bytes.reserve(reserve_bytes);
      break;
    case DataType::Null:
      break;
  }
}

void ChunkBuilder::set_bit(std::size_t i, bool v) {
  auto& bits = chunk_->validity;
  std::size_t word = i >> 6;
  if (word >= bits.size()) bits.resize(word + 1, 0);
  if (v) {
    bits[word] |= std::uint64_t{1} << (i & 63);
  } else {
    bits[word] &= ~(std::uint64_t{1} << (i & 63));
  }
}

void ChunkBuilder::push_null() {
  Chunk& c = *chunk_;
  if (c.type != DataType::Null) {
    if (c.null_count == 0) {
      // First null: every earlier row was valid.
      std::size_t words = (c.length + 64) / 64;
      // At length 70 this makes (70 + 64) / 64 = 2 words: word 0 stays all ones and word 1 becomes
      // 2^6 - 1, marking rows 64 to 69 valid. The extra 64 guarantees a word for the new row even
      // at length 64.
      c.validity.resize(words, ~std::uint64_t{0});
      if (c.length % 64)
        c.validity[c.length / 64] = (std::uint64_t{1} << (c.length % 64)) - 1;
      else
        c.validity[c.length / 64] = 0;
    }
    set_bit(c.length, false);
    switch (c.type) {
      case DataType::Int64:
        // A null still takes a slot, so that row i stays at index i in the value vector.
        c.ints.push_back(0);
        break;
      case DataType::Float64:
        c.floats.push_back(0.0);
        break;
      case DataType::Bool:
        c.bools.push_back(0);
        break;
      case DataType::Utf8:
        // Repeating the current end gives the null row an empty text.
        c.offsets.push_back(static_cast<std::uint32_t>(c.bytes.size()));
        break;
      case DataType::Null:
        break;
    }
  }
  ++c.null_count;
  ++c.length;
}

ChunkPtr ChunkBuilder::finish() {
  std::unique_ptr<Chunk> done = std::move(chunk_);
  // The replacement keeps the type but not the row and byte reservations.
  chunk_ = std::make_unique<Chunk>();
  chunk_->type = done->type;
  if (done->type == DataType::Utf8) chunk_->offsets.push_back(0);
  if (done->null_count == 0) done->validity.clear();
  return ChunkPtr(std::move(done));
}

ChunkPtr make_null_chunk(DataType type, std::size_t length) {
  ChunkBuilder b(type, length);
  for (std::size_t i = 0; i < length; ++i)
    b.push_null();
  return b.finish();
}

}  // namespace velmora::frame

#include "frame/column.hpp"

#include <algorithm>
#include <cassert>

#include <fmt/format.h>
#include <tbb/parallel_for.h>

namespace velmora::frame {

Column::Column(DataType type, std::vector<ChunkPtr> chunks) : type_(type) {
  chunks_.reserve(chunks.size());
  for (auto& c : chunks)
    push_chunk(std::move(c));
}

Column Column::from_chunk(ChunkPtr chunk) {
  Column c(chunk->type);
  c.push_chunk(std::move(chunk));
  return c;
}

Column Column::nulls(DataType type, std::size_t length) {
  return from_chunk(make_null_chunk(type, length));
}

void Column::push_chunk(ChunkPtr c) {
  assert(c && c->type == type_);
  if (c->length == 0) return;  // empty chunks would break locate's search
  if (starts_.empty()) starts_.push_back(0);
  starts_.push_back(starts_.back() + c->length);
  null_count_ += c->null_count;
  chunks_.push_back(std::move(c));
}

Column::Location Column::locate(std::size_t row) const {
  if (chunks_.size() == 1) return {0, row};
  // First start greater than row, minus one.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), row);
  std::size_t chunk = static_cast<std::size_t>(it - starts_.begin()) - 1;
  return {chunk, row - starts_[chunk]};
}

bool Column::is_null(std::size_t row) const {
  Location at = locate(row);
  return !chunks_[at.chunk]->is_valid(at.offset);
}

Value Column::value(std::size_t row) const {
  Location at = locate(row);
  const Chunk& c = *chunks_[at.chunk];
  if (!c.is_valid(at.offset)) return std::monostate{};
  switch (c.type) {
    case DataType::Bool:
      return c.bools[at.offset] != 0;
    case DataType::Int64:
      return c.ints[at.offset];
    case DataType::Float64:
      return c.floats[at.offset];
    case DataType::Utf8:
      return c.text(at.offset);
    case DataType::Null:
      break;
  }
  return std::monostate{};
}

Result<Column> Column::appended(const Column& below) const {
  DataType t = type_;
  if (type_ == DataType::Null) t = below.type_;
  if (below.type_ != DataType::Null && below.type_ != t) {
    return fail(ErrorKind::SchemaMismatch,
                fmt::format("cannot stack {} onto {}", dtype_name(below.type_), dtype_name(type_)));
  }
  Column out(t);
  auto add = [&](const Column& src) {
    for (const auto& c : src.chunks_) {
      out.push_chunk(c->type == t ? c : make_null_chunk(t, c->length));
    }
  };
  add(*this);
  add(below);
  return out;
}

Column Column::slice(std::size_t offset, std::size_t length) const {
  Column out(type_);
  std::size_t n = size();
  if (offset >= n) return out;
  std::size_t end = offset + std::min(length, n - offset);  // no overflow for huge lengths
  for (std::size_t i = locate(offset).chunk; i < chunks_.size() && starts_[i] < end; ++i) {
    std::size_t lo = std::max(offset, starts_[i]) - starts_[i];
    std::size_t hi = std::min(end, starts_[i + 1]) - starts_[i];
    if (lo == 0 && hi == chunks_[i]->length) {
      out.push_chunk(chunks_[i]);
    } else {
      out.push_chunk(slice_chunk(*chunks_[i], lo, hi - lo));
    }
  }
  return out;
}

Column Column::rechunked() const {
  if (chunks_.size() <= 1) return *this;
  return from_chunk(concat_chunks(type_, chunks_));
}

namespace {

void copy_validity(const Chunk& src, std::size_t src_off, std::size_t n, Chunk& dst,
                   std::size_t dst_off) {
  // Bit-by-bit is fine: only chunks with nulls pay, and it is one pass.
  for (std::size_t i = 0; i < n; ++i) {
    bool v = src.is_valid(src_off + i);
    std::size_t j = dst_off + i;
    if (v) {
      dst.validity[j >> 6] |= std::uint64_t{1} << (j & 63);
    } else {
      dst.validity[j >> 6] &= ~(std::uint64_t{1} << (j & 63));
    }
  }
}

}  // namespace

ChunkPtr concat_chunks(DataType type, std::span<const ChunkPtr> chunks) {
  auto out = std::make_shared<Chunk>();
  out->type = type;
  std::vector<std::size_t> row_at(chunks.size() + 1, 0), byte_at(chunks.size() + 1, 0);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    row_at[i + 1] = row_at[i] + chunks[i]->length;
    // Text bytes are counted by offsets: a chunk may address a window of its buffer.
    const Chunk& c = *chunks[i];
    byte_at[i + 1] =
        byte_at[i] + (type == DataType::Utf8 && c.length ? c.offsets[c.length] - c.offsets[0] : 0);
    out->null_count += chunks[i]->null_count;
  }
  std::size_t n = row_at.back();
  out->length = n;
  if (type == DataType::Null) return out;
  bool has_nulls = out->null_count != 0;
  if (has_nulls) out->validity.resize((n + 63) / 64, 0);
  switch (type) {
    case DataType::Int64:
      out->ints.resize(n);
      break;
    case DataType::Float64:
      out->floats.resize(n);
      break;
    case DataType::Bool:
      out->bools.resize(n);
      break;
    case DataType::Utf8:
      out->offsets.resize(n + 1);
      out->offsets[n] = byte_at.back();
      out->bytes.resize(byte_at.back());
      break;
    case DataType::Null:
      break;
  }
  tbb::parallel_for(std::size_t{0}, chunks.size(), [&](std::size_t i) {
    const Chunk& c = *chunks[i];
    std::size_t r = row_at[i];
    switch (type) {
      case DataType::Int64:
        if (c.length) std::memcpy(out->ints.data() + r, c.ints.data(), c.length * 8);
        break;
      case DataType::Float64:
        if (c.length) std::memcpy(out->floats.data() + r, c.floats.data(), c.length * 8);
        break;
      case DataType::Bool:
        if (c.length) std::memcpy(out->bools.data() + r, c.bools.data(), c.length);
        break;
      case DataType::Utf8: {
        std::uint64_t base = byte_at[i] - c.offsets[0];
        for (std::size_t k = 0; k < c.length; ++k)
          out->offsets[r + k] = c.offsets[k] + base;
        if (!c.bytes.empty()) {
          std::memcpy(out->bytes.data() + byte_at[i], c.bytes.data() + c.offsets[0],
                      byte_at[i + 1] - byte_at[i]);
        }
        break;
      }
      case DataType::Null:
        break;
    }
  });
  // Validity words can straddle chunk borders, so they are written in one pass.
  if (has_nulls) {
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      copy_validity(*chunks[i], 0, chunks[i]->length, *out, row_at[i]);
    }
  }
  return out;
}

ChunkPtr slice_chunk(const Chunk& c, std::size_t offset, std::size_t length) {
  auto out = std::make_shared<Chunk>();
  out->type = c.type;
  out->length = length;
  if (c.type == DataType::Null) {
    out->null_count = length;
    return out;
  }
  if (c.null_count) {
    out->validity.resize((length + 63) / 64, 0);
    copy_validity(c, offset, length, *out, 0);
    // Count the bits directly: is_valid() reports every row valid while
    // null_count is still 0.
    for (std::size_t i = 0; i < length; ++i)
      out->null_count += !((out->validity[i >> 6] >> (i & 63)) & 1);
    if (out->null_count == 0) out->validity.clear();
  }
  switch (c.type) {
    case DataType::Int64:
      out->ints.append(c.ints.data() + offset, length);
      break;
    case DataType::Float64:
      out->floats.append(c.floats.data() + offset, length);
      break;
    case DataType::Bool:
      out->bools.append(c.bools.data() + offset, length);
      break;
    case DataType::Utf8: {
      std::uint64_t lo = c.offsets[offset], hi = c.offsets[offset + length];
      out->offsets.resize(length + 1);
      for (std::size_t k = 0; k <= length; ++k)
        out->offsets[k] = c.offsets[offset + k] - lo;
      out->bytes.append(c.bytes.data() + lo, hi - lo);
      break;
    }
    case DataType::Null:
      break;
  }
  return out;
}

}  // namespace velmora::frame

/*
 * Presents a list of immutable chunks as one column of rows. starts_ holds the running row counts,
 * by which a row number is turned into a chunk and an offset; appending and slicing share whole
 * chunks where they can and build new ones only for cut or retyped parts. Concatenation first
 * plans which rows go to which output, then allocates the outputs, copies values in parallel and
 * writes the validity bits serially. The plan keeps text outputs within the chunk limit, on which
 * the 32-bit offset arithmetic relies.
 */
#include "frame/column.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include <fmt/format.h>
#include <tbb/parallel_for.h>

namespace velmora::frame {

// A load makes one column per batch and column, so a wide file makes
// thousands per batch: the given vector is kept rather than copied.
Column::Column(DataType type, std::vector<ChunkPtr> chunks) : type_(type) {
  std::erase_if(chunks, [](const ChunkPtr& c) {
    assert(c);
    return c->length == 0;  // empty chunks would break locate's search
  });
  chunks_ = std::move(chunks);
  // A column without rows has an empty starts_, not {0}; push_chunk() adds the leading 0 when the
  // first chunk arrives.
  if (chunks_.empty()) return;
  starts_.reserve(chunks_.size() + 1);
  starts_.push_back(0);
  for (const ChunkPtr& c : chunks_) {
    assert(c->type == type_);
    // starts_ has one entry more than chunks_: entry i is the first row of chunk i, and the last
    // entry is the total row count.
    starts_.push_back(starts_.back() + c->length);
    null_count_ += c->null_count;
  }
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
  // Also leaves starts_ untouched, so pushing an empty chunk to an empty column changes nothing.
  if (c->length == 0) return;  // empty chunks would break locate's search
  if (starts_.empty()) starts_.push_back(0);
  starts_.push_back(starts_.back() + c->length);
  null_count_ += c->null_count;
  chunks_.push_back(std::move(c));
}

// Needs a row inside the column; the single-chunk shortcut returns the row without checking it.
Column::Location Column::locate(std::size_t row) const {
  if (chunks_.size() == 1) return {0, row};
  // First start greater than row, minus one.
  auto it = std::upper_bound(starts_.begin(), starts_.end(), row);
  // With starts {0, 5, 8}, row 5 finds the entry 8 at index 2, so it lies in chunk 1 at offset 0.
  // Row 4 finds the entry 5 and lies in chunk 0.
  std::size_t chunk = static_cast<std::size_t>(it - starts_.begin()) - 1;
  return {chunk, row - starts_[chunk]};
}

bool Column::is_null(std::size_t row) const {
  Location at = locate(row);
  return !chunks_[at.chunk]->is_valid(at.offset);
}

Value chunk_value(const Chunk& c, std::size_t offset) {
  // Must come before the switch: the slot of a null row holds a filler that would otherwise read
  // as a real value.
  if (!c.is_valid(offset)) return std::monostate{};
  switch (c.type) {
    case DataType::Bool:
      return c.bools[offset] != 0;
    case DataType::Int64:
      return c.int_at(offset);
    case DataType::Float64:
      return c.floats[offset];
    case DataType::Utf8:
      return c.text(offset);
    case DataType::Null:
      break;
  }
  return std::monostate{};
}

Value Column::value(std::size_t row) const {
  Location at = locate(row);
  return chunk_value(*chunks_[at.chunk], at.offset);
}

Result<DataType> Column::stacked_type(const Column& below) const {
  DataType t = type_;
  // A Null column takes the type of whatever is stacked with it, on either side. Two different
  // types that are both not Null do not mix, not even Int64 with Float64.
  if (type_ == DataType::Null) t = below.type_;
  if (below.type_ != DataType::Null && below.type_ != t) {
    return fail(ErrorKind::SchemaMismatch,
                fmt::format("cannot stack {} onto {}", dtype_name(below.type_), dtype_name(type_)));
  }
  return t;
}

Result<Column> Column::appended(const Column& below) const {
  // Copies the list of chunk pointers, not the values, and leaves this column as it was even when
  // append() fails.
  Column out = *this;
  if (auto r = out.append(below); !r) return fail(r.error());
  return out;
}

Result<void> Column::append(const Column& below) {
  if (&below == this) return append(Column(below));  // its chunk list grows below
  // The types are settled before anything changes, so a failed append leaves the column untouched.
  Result<DataType> t = stacked_type(below);
  if (!t) return fail(t.error());
  if (*t != type_) {
    // A Null column taking the other's type: its own rows become nulls of it.
    Column typed(*t);
    typed.chunks_.reserve(chunks_.size() + below.chunks_.size());
    for (const auto& c : chunks_)
      typed.push_chunk(make_null_chunk(*t, c->length));
    *this = std::move(typed);
  }
  for (const auto& c : below.chunks_)
    push_chunk(c->type == type_ ? c : make_null_chunk(type_, c->length));
  return {};
}

// Out-of-range requests are clamped: an offset past the end gives an empty column, and an
// excessive length stops at the last row.
Column Column::slice(std::size_t offset, std::size_t length) const {
  Column out(type_);
  std::size_t n = size();
  if (offset >= n) return out;
  std::size_t end = offset + std::min(length, n - offset);  // no overflow for huge lengths
  // With starts {0, 5, 8}, slice(3, 4) has end 7: it takes rows 3 to 5 (exclusive) of chunk 0 and
  // rows 0 to 2 (exclusive) of chunk 1.
  for (std::size_t i = locate(offset).chunk; i < chunks_.size() && starts_[i] < end; ++i) {
    std::size_t lo = std::max(offset, starts_[i]) - starts_[i];
    std::size_t hi = std::min(end, starts_[i + 1]) - starts_[i];
    // A chunk wholly inside the range is shared; at most the first and the last chunk touched are
    // copied.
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
  // Text beyond the chunk limit still comes back as several chunks, so callers cannot count on
  // exactly one.
  return Column(type_, concat_chunks(type_, chunks_));
}

namespace {

void copy_validity(const Chunk& src, std::size_t src_off, std::size_t n, Chunk& dst,
                   std::size_t dst_off) {
  // Bit-by-bit is fine: only chunks with nulls pay, and it is one pass.
  for (std::size_t i = 0; i < n; ++i) {
    // is_valid() also answers for a source without a bitmap, so pieces with and without nulls can
    // go to the same output.
    bool v = src.is_valid(src_off + i);
    std::size_t j = dst_off + i;
    if (v) {
      dst.validity[j >> 6] |= std::uint64_t{1} << (j & 63);
    } else {
      dst.validity[j >> 6] &= ~(std::uint64_t{1} << (j & 63));
    }
  }
}

std::size_t nulls_in(const Chunk& c, std::size_t lo, std::size_t hi) {
  // The stored count covers a whole chunk; only a partial range of a chunk with nulls has to be
  // scanned.
  if (lo == 0 && hi == c.length) return c.null_count;
  if (c.null_count == 0) return 0;
  std::size_t n = 0;
  for (std::size_t i = lo; i < hi; ++i)
    n += !c.is_valid(i);
  return n;
}

std::size_t text_bytes(const Chunk& c, std::size_t lo, std::size_t hi) {
  // Zero for the other types, so the byte limit has no effect on them.
  return c.type == DataType::Utf8 && hi > lo ? c.offsets[hi] - c.offsets[lo] : 0;
}

// Rows [lo, hi) of input chunk `chunk`, going to rows from `row` and text
// bytes from `byte` of output `out`.
struct ConcatPiece {
  std::size_t chunk, lo, hi;
  // `out` indexes the plan's outputs; `row` and `byte` are positions inside that output, fixed in
  // advance so that pieces can be copied in any order.
  std::size_t out, row, byte;
};

struct ConcatOutput {
  std::size_t rows = 0, bytes = 0, nulls = 0;
  // The pieces of one output are consecutive in the plan, starting at first_piece.
  std::size_t first_piece = 0, pieces = 0;
  bool narrow = true;  // Int64: every piece comes from a narrow chunk
};

struct ConcatPlan {
  std::vector<ConcatPiece> pieces;
  std::vector<ConcatOutput> outputs;
};

// Fills each output up to the text limit, in row order: greedy filling gives
// the fewest chunks for a sequence cut between rows.
ConcatPlan plan_concat(DataType type, std::span<const ChunkPtr> chunks) {
  const std::size_t limit = detail::chunk_text_limit();
  ConcatPlan plan;
  ConcatOutput cur;
  auto close = [&] {
    // Closing fixes the output's index, which its pieces already recorded as outputs.size() while
    // it was still open.
    plan.outputs.push_back(cur);
    cur = ConcatOutput{};
    cur.first_piece = plan.pieces.size();
  };
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const Chunk& c = *chunks[i];
    std::size_t r = 0;
    while (r < c.length) {
      std::size_t hi = c.length;
      // cur.bytes never exceeds the limit, so the subtraction cannot wrap.
      if (type == DataType::Utf8 && text_bytes(c, r, hi) > limit - cur.bytes) {
        // The last row end that keeps the output within the limit.
        const std::uint64_t most = std::uint64_t{c.offsets[r]} + (limit - cur.bytes);
        const std::uint32_t* ends = c.offsets.data();
        // Finds the first row boundary past the budget and steps back one. With offsets {0, 4, 9,
        // 15} and 10 bytes left, the boundary 15 at index 3 is too far, so hi is 2 and rows 0 and
        // 1 go in with 9 bytes. The sum is kept in 64 bits because it can pass the 32-bit range.
        hi =
            static_cast<std::size_t>(std::upper_bound(ends + r, ends + c.length + 1, most) - ends) -
            1;
        // Not even the next row fits. If the output already has rows, it is closed and the row is
        // tried again on an empty one; if it is empty, no split can help and the process aborts.
        if (hi == r) {
          if (cur.rows == 0) detail::chunk_text_overflow(text_bytes(c, r, r + 1));
          close();
          continue;
        }
      }
      plan.pieces.push_back({i, r, hi, plan.outputs.size(), cur.rows, cur.bytes});
      ++cur.pieces;
      cur.rows += hi - r;
      cur.bytes += text_bytes(c, r, hi);
      cur.nulls += nulls_in(c, r, hi);
      cur.narrow = cur.narrow && c.narrow_ints();
      r = hi;
      // Rows left over mean that the next one did not fit, so this output is full.
      if (r < c.length) close();
    }
  }
  // Input without rows closes nothing, and the result is then an empty list.
  if (cur.rows) close();
  return plan;
}

std::shared_ptr<Chunk> allocate_output(DataType type, const ConcatOutput& o) {
  auto out = std::make_shared<Chunk>();
  out->type = type;
  out->length = o.rows;
  out->null_count = o.nulls;
  if (type == DataType::Null) return out;
  // The words start cleared and copy_validity() sets the bits of valid rows. Without nulls the
  // bitmap stays empty, as the Chunk invariant asks.
  if (o.nulls) out->validity.resize((o.rows + 63) / 64, 0);
  switch (type) {
    case DataType::Int64:
      // Exactly one of the two vectors is sized, and copy_piece() later reads the chosen width
      // back through narrow_ints(). That works because a planned output has at least one row.
      if (o.narrow) {
        out->ints32.resize(o.rows);
      } else {
        out->ints.resize(o.rows);
      }
      break;
    case DataType::Float64:
      out->floats.resize(o.rows);
      break;
    case DataType::Bool:
      out->bools.resize(o.rows);
      break;
    case DataType::Utf8:
      out->offsets.resize(o.rows + 1);
      // copy_piece() writes only the start offset of each row, so the closing one is set here.
      out->offsets[o.rows] = static_cast<std::uint32_t>(o.bytes);
      out->bytes.resize(o.bytes);
      break;
    case DataType::Null:
      break;
  }
  return out;
}

// Writes only this piece's own rows and bytes of `out`, which is what lets concat_chunks() run it
// in parallel. Validity is left out because two pieces can share a 64-bit word.
void copy_piece(const Chunk& c, const ConcatPiece& p, Chunk& out) {
  const std::size_t n = p.hi - p.lo;
  switch (c.type) {
    case DataType::Int64:
      if (out.narrow_ints()) {  // then every input is narrow
        std::memcpy(out.ints32.data() + p.row, c.ints32.data() + p.lo, n * sizeof(std::int32_t));
      } else if (c.narrow_ints()) {
        // copy_n converts element by element, widening 32-bit values; a memcpy would pack two of
        // them into each slot.
        std::copy_n(c.ints32.data() + p.lo, n, out.ints.data() + p.row);
      } else {
        std::memcpy(out.ints.data() + p.row, c.ints.data() + p.lo, n * sizeof(std::int64_t));
      }
      break;
    case DataType::Float64:
      std::memcpy(out.floats.data() + p.row, c.floats.data() + p.lo, n * sizeof(double));
      break;
    case DataType::Bool:
      std::memcpy(out.bools.data() + p.row, c.bools.data() + p.lo, n);
      break;
    case DataType::Utf8: {
      // Within the limit, so every rebased offset fits.
      const std::uint32_t from = c.offsets[p.lo];
      const auto at = static_cast<std::uint32_t>(p.byte);
      std::uint32_t* dst = out.offsets.data() + p.row;
      // Moves each start from the source payload to the output's: a row at source offset 9, in a
      // piece that begins at 9 and goes to byte 20, gets 9 - 9 + 20 = 20.
      for (std::size_t k = 0; k < n; ++k)
        dst[k] = c.offsets[p.lo + k] - from + at;
      const std::size_t len = c.offsets[p.hi] - from;
      // A piece of empty texts or nulls may have no payload at all, and memcpy must not be given
      // null pointers even for zero bytes.
      if (len) std::memcpy(out.bytes.data() + p.byte, c.bytes.data() + from, len);
      break;
    }
    case DataType::Null:
      break;
  }
}

}  // namespace

std::vector<ChunkPtr> concat_chunks(DataType type, std::span<const ChunkPtr> chunks) {
  const ConcatPlan plan = plan_concat(type, chunks);
  std::vector<ChunkPtr> result(plan.outputs.size());
  std::vector<std::shared_ptr<Chunk>> fresh(plan.outputs.size());
  for (std::size_t k = 0; k < plan.outputs.size(); ++k) {
    const ConcatOutput& o = plan.outputs[k];
    const ConcatPiece& first = plan.pieces[o.first_piece];
    // An output made of exactly one whole input chunk shares it. Its `fresh` entry stays null,
    // which the later steps take as nothing to copy.
    if (o.pieces == 1 && first.lo == 0 && first.hi == chunks[first.chunk]->length) {
      result[k] = chunks[first.chunk];
    } else {
      fresh[k] = allocate_output(type, o);
    }
  }
  // Needs every output allocated beforehand; the tasks then write disjoint ranges and resize
  // nothing.
  tbb::parallel_for(std::size_t{0}, plan.pieces.size(), [&](std::size_t i) {
    const ConcatPiece& p = plan.pieces[i];
    if (fresh[p.out]) copy_piece(*chunks[p.chunk], p, *fresh[p.out]);
  });
  // Validity words can straddle pieces, so each output's are written in one pass.
  for (const ConcatPiece& p : plan.pieces) {
    Chunk* out = fresh[p.out].get();
    if (out && out->null_count && out->type != DataType::Null) {
      copy_validity(*chunks[p.chunk], p.lo, p.hi - p.lo, *out, p.row);
    }
  }
  for (std::size_t k = 0; k < fresh.size(); ++k) {
    // Only now do the new chunks become read-only pointers, once values and validity are both in
    // place.
    if (fresh[k]) result[k] = std::move(fresh[k]);
  }
  return result;
}

// Needs offset + length within the chunk, as nothing is clamped here; Column::slice() computes
// such ranges.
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
    // The nulls may all lie outside the slice; the bitmap is then dropped to match a null count of
    // 0.
    if (out->null_count == 0) out->validity.clear();
  }
  switch (c.type) {
    case DataType::Int64:
      // The slice keeps the stored width, even if wide values in it would fit 32 bits.
      if (c.narrow_ints()) {
        out->ints32.append(c.ints32.data() + offset, length);
      } else {
        out->ints.append(c.ints.data() + offset, length);
      }
      break;
    case DataType::Float64:
      out->floats.append(c.floats.data() + offset, length);
      break;
    case DataType::Bool:
      out->bools.append(c.bools.data() + offset, length);
      break;
    case DataType::Utf8: {
      std::uint32_t lo = c.offsets[offset], hi = c.offsets[offset + length];
      // Offsets are rebased to start at 0: from {0, 4, 9, 15}, slicing two rows from row 1 gives
      // {0, 5, 11} and copies the 11 bytes from 4 to 15. The loop runs to `length` inclusive for
      // the closing offset.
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

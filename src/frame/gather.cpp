/*
 * Builds columns and tables from a list of row indices: output row i takes the cell at rows[i], so
 * indices may repeat and come in any order. The column gather checks the largest index before any
 * lookup, then picks a builder by type. Fixed-width cells need one pass that writes values and
 * validity together, while text needs a pass for lengths and another for bytes. Blocks write
 * separate parts of the output and share only an atomic null count. A table is gathered column by
 * column and keeps its names.
 */
#include "frame/gather.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include "frame/kernel_util.hpp"
#include "frame/text_assembly.hpp"

namespace velmora::frame {

namespace {

using detail::for_each_block;
using detail::kBlockRows;

// An empty span gives 0, which would look out of range for a column without rows; gather returns
// before calling this with one.
std::uint32_t max_index(std::span<const std::uint32_t> rows) {
  return tbb::parallel_reduce(
      tbb::blocked_range<std::size_t>(0, rows.size(), kBlockRows), std::uint32_t{0},
      [&](const tbb::blocked_range<std::size_t>& r, std::uint32_t m) {
        for (std::size_t i = r.begin(); i != r.end(); ++i)
          m = std::max(m, rows[i]);
        return m;
      },
      [](std::uint32_t a, std::uint32_t b) { return std::max(a, b); });
}

// read(chunk, offset) gives a valid cell's value as the output stores it.
template <class T, class Read>
ChunkPtr gather_fixed(const Column& col, std::span<const std::uint32_t> rows, Read read) {
  auto out = std::make_shared<Chunk>();
  const std::size_t n = rows.size();
  out->type = col.type();
  out->length = n;
  PodVector<T>& vals = detail::fixed_values<T>(*out);
  vals.resize(n);
  // One bit per row, rounded up to whole words: 65 rows take 2.
  out->validity.resize((n + 63) / 64);
  T* v = vals.data();
  std::uint64_t* bits = out->validity.data();
  std::atomic<std::size_t> nulls{0};
  for_each_block(n, [&](std::size_t lo, std::size_t hi) {
    detail::ChunkLocator loc(col);
    std::size_t local = 0;
    for (std::size_t base = lo; base < hi; base += 64) {
      std::size_t end = std::min(hi, base + 64);
      std::uint64_t out_bits = 0;
      for (std::size_t i = base; i < end; ++i) {
        std::size_t off;
        const Chunk& c = loc.find(rows[i], off);
        bool ok = c.is_valid(off);
        // A null cell stores T{} without calling read, so the output never depends on what lies
        // under a null.
        v[i] = ok ? read(c, off) : T{};
        out_bits |= std::uint64_t{ok} << (i - base);
      }
      // Stores a whole word at once, so base must be a multiple of 64 and no two blocks may share
      // a word. Rows 128 to 191 go to word 2.
      bits[base >> 6] = out_bits;
      // Rows less valid bits: a last word covering 10 rows with 7 bits set adds 3.
      local += (end - base) - static_cast<std::size_t>(std::popcount(out_bits));
    }
    // Added once per block to keep threads off the shared counter. Relaxed order is enough, as
    // only the sum matters and it is read after the loop.
    nulls.fetch_add(local, std::memory_order_relaxed);
  });
  detail::finish_validity(*out, nulls.load());
  return out;
}

// Narrow when every chunk of the column is, so a gather keeps the width the
// load chose; mixed widths give a wide chunk.
ChunkPtr gather_ints(const Column& col, std::span<const std::uint32_t> rows) {
  const auto& chunks = col.chunks();
  const std::size_t narrow = static_cast<std::size_t>(std::count_if(
      chunks.begin(), chunks.end(), [](const ChunkPtr& c) { return c->narrow_ints(); }));
  if (narrow == chunks.size()) {
    return gather_fixed<std::int32_t>(col, rows,
                                      [](const Chunk& c, std::size_t i) { return c.ints32[i]; });
  }
  if (narrow == 0) {
    return gather_fixed<std::int64_t>(col, rows,
                                      [](const Chunk& c, std::size_t i) { return c.ints[i]; });
  }
  // Only mixed columns need int_at, since here each cell's chunk may have either width.
  return gather_fixed<std::int64_t>(col, rows,
                                    [](const Chunk& c, std::size_t i) { return c.int_at(i); });
}

// One chunk, or several when the gathered text passes the chunk text limit.
std::vector<ChunkPtr> gather_text(const Column& col, std::span<const std::uint32_t> rows) {
  const std::size_t n = rows.size();
  detail::TextRows t(n);
  std::atomic<std::size_t> nulls{0};
  // Pass 1: validity and lengths.
  for_each_block(n, [&](std::size_t lo, std::size_t hi) {
    detail::ChunkLocator loc(col);
    std::size_t local = 0;
    std::uint64_t at = 0;
    for (std::size_t base = lo; base < hi; base += 64) {
      std::size_t end = std::min(hi, base + 64);
      std::uint64_t out_bits = 0;
      for (std::size_t i = base; i < end; ++i) {
        std::size_t off;
        const Chunk& c = loc.find(rows[i], off);
        bool ok = c.is_valid(off);
        std::uint32_t len = ok ? c.offsets[off + 1] - c.offsets[off] : 0;
        // Stored one slot up, like the offsets read above, where entry off + 1 ends cell off.
        // Lengths 3, 0 and 2 fill slots 1 to 3.
        t.lens[i + 1] = len;
        at += len;
        out_bits |= std::uint64_t{ok} << (i - base);
      }
      t.valid[base >> 6] = out_bits;
      local += (end - base) - static_cast<std::size_t>(std::popcount(out_bits));
    }
    // Needs lo to be a multiple of kBlockRows, or two blocks would write one slot. The sum is 64
    // bits wide because many 32-bit lengths can pass 32 bits together.
    t.block_bytes[lo / kBlockRows] = at;
    nulls.fetch_add(local, std::memory_order_relaxed);
  });
  t.nulls = nulls.load();
  // Pass 2: the bytes of each row, found again.
  return detail::assemble_text(std::move(t), [&](std::size_t lo, std::size_t hi, std::uint64_t,
                                                 std::size_t bytes, char* dst) {
    if (bytes == 0) return;
    detail::ChunkLocator loc(col);
    for (std::size_t i = lo; i < hi; ++i) {
      std::size_t off;
      const Chunk& c = loc.find(rows[i], off);
      // Must skip the same cells that pass 1 gave length 0, or dst would drift from the counted
      // layout.
      if (!c.is_valid(off)) continue;
      std::uint32_t len = c.offsets[off + 1] - c.offsets[off];
      // The chunk's bytes may be empty, and memcpy should not get a null pointer even for length
      // 0.
      if (len) std::memcpy(dst, c.bytes.data() + c.offsets[off], len);
      dst += len;
    }
  });
}

}  // namespace

Result<Column> gather(const Column& col, std::span<const std::uint32_t> rows) {
  if (rows.empty()) return Column(col.type());
  std::uint32_t top = max_index(rows);
  // Valid indices end at size - 1, so top 10 fails for 10 rows. Passing this covers the other
  // indices too, and the builders do not check again.
  if (top >= col.size()) {
    return fail(ErrorKind::InvalidArgument,
                fmt::format("row index {} out of range for a column of {} rows", top, col.size()));
  }
  switch (col.type()) {
    case DataType::Null:
      return Column::nulls(DataType::Null, rows.size());
    case DataType::Bool:
      return Column::from_chunk(gather_fixed<std::uint8_t>(
          col, rows, [](const Chunk& c, std::size_t i) { return c.bools[i]; }));
    case DataType::Int64:
      return Column::from_chunk(gather_ints(col, rows));
    case DataType::Float64:
      return Column::from_chunk(gather_fixed<double>(
          col, rows, [](const Chunk& c, std::size_t i) { return c.floats[i]; }));
    case DataType::Utf8:
      // Text alone may come back as several chunks, so the column is made from a list.
      return Column(DataType::Utf8, gather_text(col, rows));
  }
  return fail(ErrorKind::Internal, "unknown column type");
}

Result<Table> gather(const Table& table, std::span<const std::uint32_t> rows) {
  std::vector<Column> cols;
  cols.reserve(table.width());
  for (const Column& c : table.columns()) {
    auto g = gather(c, rows);
    // The first failing column ends the whole gather, and the columns built so far are dropped.
    if (!g) return fail(g.error());
    cols.push_back(std::move(*g));
  }
  return Table::make(table.names(), std::move(cols));
}

}  // namespace velmora::frame

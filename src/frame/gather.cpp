#include "frame/gather.hpp"

#include <algorithm>
#include <atomic>

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include "frame/kernel_util.hpp"

namespace velmora::frame {

namespace {

using detail::for_each_block;
using detail::kBlockRows;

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

template <class T>
const T* values_of(const Chunk& c) {
  if constexpr (std::is_same_v<T, std::int64_t>) {
    return c.ints.data();
  } else if constexpr (std::is_same_v<T, double>) {
    return c.floats.data();
  } else {
    return c.bools.data();
  }
}

template <class T>
ChunkPtr gather_fixed(const Column& col, std::span<const std::uint32_t> rows) {
  auto out = std::make_shared<Chunk>();
  const std::size_t n = rows.size();
  out->type = col.type();
  out->length = n;
  PodVector<T>& vals = detail::fixed_values<T>(*out);
  vals.resize(n);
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
        v[i] = ok ? values_of<T>(c)[off] : T{};
        out_bits |= std::uint64_t{ok} << (i - base);
      }
      bits[base >> 6] = out_bits;
      local += (end - base) - static_cast<std::size_t>(std::popcount(out_bits));
    }
    nulls.fetch_add(local, std::memory_order_relaxed);
  });
  detail::finish_validity(*out, nulls.load());
  return out;
}

ChunkPtr gather_text(const Column& col, std::span<const std::uint32_t> rows) {
  auto out = std::make_shared<Chunk>();
  const std::size_t n = rows.size();
  out->type = DataType::Utf8;
  out->length = n;
  out->offsets.resize(n + 1);
  out->offsets[0] = 0;
  out->validity.resize((n + 63) / 64);
  std::uint64_t* offs = out->offsets.data();
  std::uint64_t* bits = out->validity.data();
  std::size_t block_count = (n + kBlockRows - 1) / kBlockRows;
  std::vector<std::uint64_t> block_bytes(block_count + 1, 0);
  std::atomic<std::size_t> nulls{0};
  // Pass 1: validity and lengths; offsets[i + 1] is the end within the block.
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
        if (ok) at += c.offsets[off + 1] - c.offsets[off];
        offs[i + 1] = at;
        out_bits |= std::uint64_t{ok} << (i - base);
      }
      bits[base >> 6] = out_bits;
      local += (end - base) - static_cast<std::size_t>(std::popcount(out_bits));
    }
    block_bytes[lo / kBlockRows + 1] = at;
    nulls.fetch_add(local, std::memory_order_relaxed);
  });
  for (std::size_t b = 0; b < block_count; ++b)
    block_bytes[b + 1] += block_bytes[b];
  out->bytes.resize(block_bytes.back());
  char* bytes = out->bytes.data();
  // Pass 2: rebase the offsets and copy the bytes.
  for_each_block(n, [&](std::size_t lo, std::size_t hi) {
    detail::ChunkLocator loc(col);
    std::uint64_t base = block_bytes[lo / kBlockRows];
    std::uint64_t start = base;  // offs[lo] belongs to the previous block
    for (std::size_t i = lo; i < hi; ++i) {
      std::uint64_t stop = base + offs[i + 1];
      offs[i + 1] = stop;
      if (stop != start) {
        std::size_t off;
        const Chunk& c = loc.find(rows[i], off);
        std::memcpy(bytes + start, c.bytes.data() + c.offsets[off], stop - start);
      }
      start = stop;
    }
  });
  detail::finish_validity(*out, nulls.load());
  return out;
}

}  // namespace

Result<Column> gather(const Column& col, std::span<const std::uint32_t> rows) {
  if (rows.empty()) return Column(col.type());
  std::uint32_t top = max_index(rows);
  if (top >= col.size()) {
    return fail(ErrorKind::InvalidArgument,
                fmt::format("row index {} out of range for a column of {} rows", top, col.size()));
  }
  switch (col.type()) {
    case DataType::Null:
      return Column::nulls(DataType::Null, rows.size());
    case DataType::Bool:
      return Column::from_chunk(gather_fixed<std::uint8_t>(col, rows));
    case DataType::Int64:
      return Column::from_chunk(gather_fixed<std::int64_t>(col, rows));
    case DataType::Float64:
      return Column::from_chunk(gather_fixed<double>(col, rows));
    case DataType::Utf8:
      return Column::from_chunk(gather_text(col, rows));
  }
  return fail(ErrorKind::Internal, "unknown column type");
}

Result<Table> gather(const Table& table, std::span<const std::uint32_t> rows) {
  std::vector<Column> cols;
  cols.reserve(table.width());
  for (const Column& c : table.columns()) {
    auto g = gather(c, rows);
    if (!g) return fail(g.error());
    cols.push_back(std::move(*g));
  }
  return Table::make(table.names(), std::move(cols));
}

}  // namespace velmora::frame

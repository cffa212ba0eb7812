/*
 * Turns a rectangle of display rows and visible columns into flat lists of numbers and texts, plus
 * counts of null and non-null cells. The rectangle is first cut to the table, then one check
 * decides whether its rows are a plain slice of the data. A slice is read in place; otherwise each
 * column is gathered by row number and the copy read from end to end. Both ways go through the
 * same chunk reader, which splits long runs into parallel blocks yet keeps row order.
 */
#include "agg/agg_collect.hpp"

#include <algorithm>
#include <bit>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include "core/cancel.hpp"
#include "frame/gather.hpp"

namespace velmora::agg {
namespace {

// Rows per parallel task when reading a run of one chunk.
constexpr std::size_t kBlock = std::size_t{1} << 16;

// Calls f(block, lo, hi) for consecutive half-open pieces of [0, n), possibly at the same time, so
// f may write only to what belongs to its block. With n = 150000 there are 3 blocks and the last
// is [131072, 150000). An empty range makes no call.
template <class F>
void for_blocks(std::size_t n, F&& f) {
  const std::size_t blocks = (n + kBlock - 1) / kBlock;
  if (blocks <= 1) {
    if (n) f(std::size_t{0}, std::size_t{0}, n);
    return;
  }
  tbb::parallel_for(std::size_t{0}, blocks,
                    [&](std::size_t b) { f(b, b * kBlock, std::min(n, (b + 1) * kBlock)); });
}

// Valid rows among [a, b) of a chunk.
std::size_t valid_in(const frame::Chunk& c, std::size_t a, std::size_t b) {
  if (c.type == frame::DataType::Null) return 0;
  if (c.null_count == 0) return b - a;
  std::size_t n = 0;
  // Each step takes the bits left in one 64-bit word: [70, 200) takes 58 bits of word 1, 64 of
  // word 2 and 8 of word 3.
  while (a < b) {
    const std::size_t w = a >> 6;
    const std::size_t bit = a & 63;
    const std::size_t take = std::min<std::size_t>(64 - bit, b - a);
    std::uint64_t word = c.validity[w] >> bit;
    // A full word skips the mask, since shifting a 64-bit value by 64 is undefined.
    if (take < 64) word &= (std::uint64_t{1} << take) - 1;
    n += static_cast<std::size_t>(std::popcount(word));
    a += take;
  }
  return n;
}

// Appends get(i) for every valid row i of [a, b), in row order. Blocks are
// counted first so that each one fills its own part of the output.
template <class Out, class Get>
void append_valid(const frame::Chunk& c, std::size_t a, std::size_t b, Out& out, Get get) {
  const std::size_t len = b - a;
  const std::size_t base = out.size();
  if (c.null_count == 0) {
    out.resize(base + len);
    auto* dst = out.data() + base;
    for_blocks(len, [&](std::size_t, std::size_t lo, std::size_t hi) {
      for (std::size_t i = lo; i < hi; ++i)
        dst[i] = get(a + i);
    });
    return;
  }
  const std::size_t blocks = (len + kBlock - 1) / kBlock;
  std::vector<std::size_t> start(blocks + 1, 0);
  for_blocks(len, [&](std::size_t k, std::size_t lo, std::size_t hi) {
    // Counts go one slot up, so that the running sum below makes start[k] the number of valid rows
    // before block k: counts 5, 0, 7 become 0, 5, 5, 12, the last being the total.
    start[k + 1] = valid_in(c, a + lo, a + hi);
  });
  for (std::size_t k = 0; k < blocks; ++k)
    start[k + 1] += start[k];
  out.resize(base + start[blocks]);
  auto* dst = out.data() + base;
  // The split must match the counting pass, or blocks would write into each other's part.
  for_blocks(len, [&](std::size_t k, std::size_t lo, std::size_t hi) {
    std::size_t o = start[k];
    for (std::size_t i = a + lo; i < a + hi; ++i)
      if (c.is_valid(i)) dst[o++] = get(i);
  });
}

// Reads rows [lo, end) of a column straight from its chunks, without copying
// them: the slice of an identity run, or the whole of a gathered column.
void read_rows(const frame::Column& col, std::size_t lo, std::size_t end, CollectNeeds needs,
               CollectedCells& out) {
  end = std::min(end, col.size());
  if (lo >= end) return;
  const bool numeric = frame::is_numeric(col.type());
  const bool text = col.type() == frame::DataType::Utf8;
  std::uint64_t valid = 0;
  for (std::size_t i = col.locate(lo).chunk; i < col.chunk_count() && col.chunk_start(i) < end;
       ++i) {
    const frame::Chunk& c = *col.chunks()[i];
    // Rows within the chunk: for a chunk holding table rows 1000 to 2999 and a request for [1500,
    // 2500), a = 500 and b = 1500.
    const std::size_t a = std::max(lo, col.chunk_start(i)) - col.chunk_start(i);
    const std::size_t b = std::min(end, col.chunk_start(i + 1)) - col.chunk_start(i);
    if (numeric && needs.values) {
      const std::size_t before = out.values.size();
      if (c.type == frame::DataType::Int64) {
        frame::visit_ints(c, [&](const auto* v) {
          append_valid(c, a, b, out.values, [v](std::size_t r) { return double(v[r]); });
        });
      } else {
        append_valid(c, a, b, out.values, [&](std::size_t r) { return c.floats[r]; });
      }
      // The list grew by the number of valid cells, so they need no second count.
      valid += out.values.size() - before;
    } else if (text && needs.texts) {
      const std::size_t before = out.texts.size();
      append_valid(c, a, b, out.texts, [&](std::size_t r) { return c.text(r); });
      valid += out.texts.size() - before;
    } else {
      std::uint64_t v = 0;
      if (b - a > kBlock) {
        v = tbb::parallel_reduce(
            tbb::blocked_range<std::size_t>(a, b, kBlock), std::uint64_t{0},
            [&](const tbb::blocked_range<std::size_t>& r, std::uint64_t acc) {
              return acc + valid_in(c, r.begin(), r.end());
            },
            [](std::uint64_t x, std::uint64_t y) { return x + y; });
      } else {
        v = valid_in(c, a, b);
      }
      valid += v;
    }
  }
  out.non_null += valid;
  out.nulls += (end - lo) - valid;
}

// Whether display positions lo..hi hold data rows lo..hi.
bool is_identity_run(std::span<const std::uint32_t> rows, std::size_t lo, std::size_t hi) {
  const std::size_t n = hi - lo + 1;
  if (n <= kBlock) {
    for (std::size_t k = lo; k <= hi; ++k)
      if (rows[k] != k) return false;
    return true;
  }
  return tbb::parallel_reduce(
      tbb::blocked_range<std::size_t>(lo, hi + 1, kBlock), true,
      [&](const tbb::blocked_range<std::size_t>& r, bool ok) {
        // A mismatch ends the scan of this piece only; the join carries the false into the final
        // result.
        for (std::size_t k = r.begin(); ok && k != r.end(); ++k)
          ok = rows[k] == k;
        return ok;
      },
      [](bool x, bool y) { return x && y; });
}

}  // namespace

CollectNeeds collect_needs(std::span<const AggFn> functions) {
  CollectNeeds needs;
  for (AggFn f : functions) {
    switch (agg_fn_input(f)) {
      case AggInput::Numeric:
        needs.values = true;
        break;
      case AggInput::Text:
        needs.texts = true;
        break;
      case AggInput::NumericAndText:
        needs.values = needs.texts = true;
        break;
      case AggInput::AllCells:
        break;
    }
  }
  return needs;
}

CollectedCells collect_cells(const buffer::TableBuffer& table,
                             std::span<const std::uint32_t> display_rows, const AggRect& rect,
                             std::span<const std::size_t> visible, CollectNeeds needs,
                             const std::atomic<bool>* cancel) {
  CollectedCells out;
  // Empty spans must leave here: the size() - 1 below would wrap around.
  if (!table.frame || table.names.empty() || display_rows.empty() || visible.empty()) return out;
  const frame::Table& frame = *table.frame;
  const std::size_t last_row = display_rows.size() - 1;
  // Both corners are cut, so a rectangle wholly past the end still reads the last row: with 10
  // rows, r1 = 15 and r2 = 20 give lo = hi = 9.
  const std::size_t lo = std::min<std::uint64_t>(std::min(rect.r1, rect.r2), last_row);
  const std::size_t hi = std::min<std::uint64_t>(std::max(rect.r1, rect.r2), last_row);
  const std::size_t last_col = visible.size() - 1;
  const std::size_t clo = std::min<std::uint64_t>(std::min(rect.c1, rect.c2), last_col);
  const std::size_t chi = std::min<std::uint64_t>(std::max(rect.c1, rect.c2), last_col);

  // Decided once for every column: a slice of the table, or a gather by the
  // display positions' data rows (the span itself is the index list).
  const bool identity = is_identity_run(display_rows, lo, hi);
  const std::span<const std::uint32_t> picked = display_rows.subspan(lo, hi - lo + 1);

  for (std::size_t p = clo; p <= chi; ++p) {
    if (is_cancelled(cancel)) break;
    const std::size_t c = visible[p];
    if (c >= frame.width()) continue;
    const frame::Column& col = frame.column(c);
    if (identity) {
      read_rows(col, lo, hi + 1, needs, out);
      continue;
    }
    Result<frame::Column> gathered = frame::gather(col, picked);
    if (!gathered) continue;
    read_rows(*gathered, 0, gathered->size(), needs, out);
    // The texts just read are views into the gathered column, which would die with this iteration.
    // Numbers were copied out, so numeric columns need no holder.
    if (gathered->type() == frame::DataType::Utf8 && needs.texts)
      out.holders.push_back(std::move(*gathered));
  }
  return out;
}

}  // namespace velmora::agg

/*
 * Turns the text lengths of wrapped columns into a line count per display row, then installs the
 * counts in the grid's index. Rows start at 1 line; the columns are taken one after another, each
 * raising a row only where its cell needs more, with the rows split across TBB's threads. A
 * temporary index then supplies the block sums and tallest count, so applying the result can move
 * them in.
 */
#include "engine/heights_job.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "compute/width_sampling.hpp"
#include "core/background_drop.hpp"
#include "core/cancel.hpp"

namespace velmora::engine {
namespace {

constexpr std::size_t kGrain = 16384;

// Lines a value of `chars` characters takes at `per_line` characters per
// line (at least 1), capped at `limit`.
std::uint8_t value_lines(std::uint32_t chars, std::uint32_t per_line, std::uint8_t limit) {
  // Rounds up without adding to `chars` first, which could overflow: 81 characters at 40 per line
  // give 2 + 1 = 3. `per_line` must not be 0; the caller turns 0 into 1.
  const std::uint32_t lines = chars / per_line + (chars % per_line != 0);
  if (lines == 0) return 1;
  // Capped before narrowing, since 300 lines would wrap to 44 in eight bits.
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(lines, limit));
}

}  // namespace

std::optional<HeightsResult> heights_job(HeightsRequest request, const std::atomic<bool>& cancel) {
  const std::uint8_t limit = request.max_lines == 0 ? 1 : request.max_lines;
  static const compute::RowList kNoRows;
  const compute::RowList& rows = request.rows ? *request.rows : kNoRows;
  HeightsResult out;
  out.lines.assign(rows.size(), 1);
  const frame::Table* table = request.table.frame ? &*request.table.frame : nullptr;
  // A limit of 1 cannot raise any row above 1.
  if (table && limit > 1 && !rows.empty()) {
    // Lengths of one column at a time, in data order; reused across columns.
    std::vector<std::uint32_t> chars;
    for (const grid::WrapColumn& wrap : request.columns) {
      if (is_cancelled(cancel)) return std::nullopt;
      if (wrap.column >= table->width()) continue;
      const frame::Column& col = table->column(static_cast<std::size_t>(wrap.column));
      chars.resize(col.size());
      compute::text_lengths(col, chars, &cancel);
      const std::uint32_t per_line = wrap.chars_per_line == 0 ? 1 : wrap.chars_per_line;
      const std::size_t covered = chars.size();
      std::uint8_t* dst = out.lines.data();
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, rows.size(), kGrain),
                        [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t i = r.begin(); i != r.end(); ++i) {
                            const std::uint32_t row = rows[i];
                            if (row >= covered) continue;
                            // Each task writes only its own display positions, so no lock is
                            // needed even when `rows` repeats a data row.
                            dst[i] = std::max(dst[i], value_lines(chars[row], per_line, limit));
                          }
                        });
    }
  }
  // `table` and `rows` may point into the request, so neither may be used from here on.
  request = {};  // the snapshot goes before the result is sent
  if (is_cancelled(cancel)) return std::nullopt;
  grid::RowHeightIndex sums;
  sums.lines = std::move(out.lines);
  grid::rebuild_row_height_blocks(sums, 0);
  out.lines = std::move(sums.lines);
  out.block_sums = std::move(sums.block_sums);
  out.tallest = sums.tallest;
  return out;
}

void apply_heights_result(grid::RowHeightIndex& index, HeightsResult result) {
  const std::uint64_t n = result.lines.size();
  index.row_count = n;
  if (!index.lines.empty()) drop_in_background(std::exchange(index.lines, {}));
  index.lines = std::move(result.lines);
  // One entry per started block plus one, so even zero rows expect one entry. The overload below
  // passes no sums and therefore lands in the rebuild.
  if (result.block_sums.size() == (n + grid::kRowHeightBlock - 1) / grid::kRowHeightBlock + 1) {
    index.block_sums = std::move(result.block_sums);
    index.tallest = result.tallest;
  } else {
    grid::rebuild_row_height_blocks(index, 0);
  }
  index.built = true;
  index.default_lines = 0;
  index.window.reset();
}

void apply_heights_result(grid::RowHeightIndex& index, std::vector<std::uint8_t> lines) {
  apply_heights_result(index, HeightsResult{std::move(lines), {}});
}

}  // namespace velmora::engine

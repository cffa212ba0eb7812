/*
 * Answers where any display row starts, whether line counts are assumed or measured. In an
 * ungrouped view, upkeep_row_heights either makes the index uniform again and measures last
 * frame's visible rows into a window, or keeps the exact counts. RowTops then gets offsets through
 * lines_before_row and finds rows by binary search.
 */
#include "grid_model/row_height_index.hpp"

#include <algorithm>
#include <variant>

#include "core/background_drop.hpp"
#include "core/unicode.hpp"

namespace velmora::grid {

// Lines before first_block must be unchanged, since the sum stored there is the starting point.
// After growing from 1500 to 2500 rows, start at block 1: entry 2 still holds the total of 1500
// rows, not the lines before row 2048.
void rebuild_row_height_blocks(RowHeightIndex& index, std::uint64_t first_block) {
  const std::uint64_t n = index.lines.size();
  const std::uint64_t blocks = (n + kRowHeightBlock - 1) / kRowHeightBlock;
  index.block_sums.resize(blocks + 1, 0);
  const std::uint64_t from = std::min(first_block, blocks);
  std::uint64_t sum = from == 0 ? 0 : index.block_sums[from];
  std::uint8_t tallest = from == 0 ? 1 : std::max<std::uint8_t>(index.tallest, 1);
  for (std::uint64_t b = from; b <= blocks; ++b) {
    index.block_sums[b] = sum;
    // The extra last entry holds the total and has no rows to walk.
    if (b == blocks) break;
    const std::uint64_t begin = b * kRowHeightBlock;
    const std::uint64_t end = std::min(begin + kRowHeightBlock, n);
    for (std::uint64_t r = begin; r < end; ++r) {
      sum += index.lines[r];
      tallest = std::max(tallest, index.lines[r]);
    }
  }
  index.tallest = tallest;
}

namespace {

// The uniform form stores nothing per row, so its size can only come from row_count.
std::uint64_t rows_in(const RowHeightIndex& index) {
  return index.default_lines != 0 ? index.row_count : index.lines.size();
}

}  // namespace

std::uint64_t lines_before_row(const RowHeightIndex& index, std::uint64_t row) {
  const std::uint64_t r = std::min<std::uint64_t>(row, rows_in(index));
  if (index.built && index.default_lines != 0) {
    const std::uint64_t d = index.default_lines;
    if (!index.window) return d * r;
    const RowHeightWindow& w = *index.window;
    const std::uint64_t f = w.window_first;
    const std::uint64_t len = w.window_lines.size();
    const std::uint64_t total = w.window_prefix.empty() ? 0 : w.window_prefix.back();
    if (r <= f) return d * r;
    if (r < f + len) return d * f + w.window_prefix[r - f];
    return d * (r - len) + total;
  }
  // Row 2500 takes entry 2 plus rows 2048 to 2499. When the row count is a multiple of 1024,
  // asking for it lands on the total and the loop adds nothing.
  const std::uint64_t b = r / kRowHeightBlock;
  std::uint64_t sum = b < index.block_sums.size() ? index.block_sums[b] : 0;
  for (std::uint64_t i = b * kRowHeightBlock; i < r; ++i)
    sum += index.lines[i];
  return sum;
}

double row_top_offset(const RowHeightIndex& index, std::uint64_t row, float line_height,
                      float row_pad) {
  // Clamped here as well because the pad is multiplied by the row number, which would otherwise
  // keep growing past the end.
  const std::uint64_t r = std::min<std::uint64_t>(row, rows_in(index));
  return static_cast<double>(line_height) * static_cast<double>(lines_before_row(index, r)) +
         static_cast<double>(row_pad) * static_cast<double>(r);
}

void reset_row_heights(RowHeightIndex& index, std::uint64_t n, std::uint8_t default_lines) {
  if (!index.lines.empty()) drop_in_background(std::exchange(index.lines, {}));
  index.block_sums.clear();
  index.tallest = 1;
  index.built = true;
  index.row_count = n;
  // Never stored as 0, which would mark the index as exact while it has no lines.
  index.default_lines = default_lines == 0 ? 1 : default_lines;
}

double RowTops::top(std::uint64_t row) const {
  if (index && index->built) {
    return row_top_offset(*index, row, geometry.line_height, geometry.row_pad);
  }
  return static_cast<double>(default_row_height) * static_cast<double>(row);
}

// Relies on tops never decreasing with the row number. The first test establishes top(lo) <= y,
// which the loop then keeps.
std::uint64_t RowTops::last_row_at_or_above(double y, std::uint64_t last) const {
  if (top(0) > y) return 0;
  std::uint64_t lo = 0;  // top(lo) <= y
  std::uint64_t hi = last;
  while (lo < hi) {
    // Rounds up so that the range shrinks: with lo 3 and hi 4, rounding down would pick 3 again
    // and loop forever.
    const std::uint64_t mid = lo + (hi - lo + 1) / 2;
    if (top(mid) <= y) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

RowHeightWindow measure_row_window(const WindowSource& source, const WrapRequest& request,
                                   std::uint64_t first, std::uint64_t end) {
  RowHeightWindow w;
  w.window_first = first;
  w.window_prefix.push_back(0);
  const std::uint64_t cap = std::max<std::uint8_t>(request.max_lines, 1);
  for (std::uint64_t r = first; r < end; ++r) {
    std::uint64_t row_lines = 1;
    // A row beyond display_rows keeps one line, so the window still has an entry for each row
    // asked for.
    if (r < source.display_rows.size()) {
      const std::size_t data_row = source.display_rows[r];
      for (const WrapColumn& col : request.columns) {
        const std::uint64_t per_line = std::max<std::uint64_t>(col.chars_per_line, 1);
        // Only whether the text reaches the cap matters past it: a text is
        // counted over a prefix that holds cap lines of characters when the
        // text is that long (at most 4 bytes a character), never whole.
        const frame::Value v = buffer::cell_value(source.table, data_row, col.column);
        std::uint64_t chars = 0;
        if (const auto* text = std::get_if<std::string_view>(&v)) {
          // For cap 3 and 20 characters per line this is 61 x 4 = 244 bytes, enough for 61
          // characters, one more than the cap can show.
          const std::uint64_t bytes = (cap * per_line + 1) * 4;
          chars = scalar_count(text->substr(
              0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, text->size()))));
        } else {
          chars = scalar_count(buffer::cell_text(source.table, data_row, col.column));
        }
        // Rounds up: 25 characters at 10 per line make 3 lines. An empty cell gives 0 and counts
        // as 1.
        const std::uint64_t lines = (chars + per_line - 1) / per_line;
        row_lines = std::max(row_lines, lines == 0 ? 1 : std::min(lines, cap));
      }
    }
    w.window_lines.push_back(static_cast<std::uint8_t>(row_lines));
    w.window_prefix.push_back(w.window_prefix.back() + row_lines);
  }
  return w;
}

const RowHeightIndex* upkeep_row_heights(RowHeightIndex& index, const RowHeightUpkeep& in,
                                         const WindowSource& source, RowHeightIndex& frame_local) {
  if (in.grouped) return nullptr;
  const std::uint64_t n = in.row_count;
  // An exact index survives only while a request exists and its row_count matches; otherwise its
  // lines are discarded. A uniform index passes through here each time, which refreshes its
  // estimate and window.
  if (!in.wrap || !index.built || index.default_lines != 0 || index.row_count != n) {
    reset_row_heights(index, n, in.estimate);
    // The last frame's range may describe more rows than there are now.
    const std::uint64_t a = in.visible_rows ? std::min(in.visible_rows->first, n) : 0;
    const std::uint64_t b = in.visible_rows ? std::min(in.visible_rows->second, n) : 0;
    if (in.wrap && a < b) {
      index.window = measure_row_window(source, *in.wrap, a, b);
    } else {
      // Needed because reset_row_heights leaves the old window in place.
      index.window.reset();
    }
    return &index;
  }
  if (!in.uniform_height) return &index;
  // Built in the caller's object so the tab's exact counts stay intact; that object must outlive
  // the returned pointer. A tallest of 5 with max_lines 3 gives every row 3 lines.
  frame_local = RowHeightIndex{};
  reset_row_heights(frame_local, n, std::min(in.max_lines, index.tallest));
  return &frame_local;
}

}  // namespace velmora::grid

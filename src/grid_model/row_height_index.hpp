#pragma once
// Line counts of the display rows, with block sums so the top of any row is
// one lookup plus a sum of at most 1023 bytes. Main thread only.
//
// Two forms. Uniform (default_lines != 0): every row has default_lines
// lines, except those of the measured window; nothing is stored per row, so
// a uniform index follows a growing 10 M-row file at no cost per frame.
// Exact (default_lines == 0): `lines` holds every row's count and
// block_sums matches it (after every change of `lines` the sums are rebuilt
// from the first block touched); every count is 1..255.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "grid_model/row_geometry.hpp"
#include "grid_state/grid_state.hpp"

namespace velmora::grid {

inline constexpr std::uint64_t kRowHeightBlock = 1024;

// Rows measured synchronously while the index is uniform.
struct RowHeightWindow {
  std::vector<std::uint8_t> window_lines;
  std::vector<std::uint64_t> window_prefix;  // window_lines.size() + 1 entries, from 0
  std::uint64_t window_first = 0;
  bool operator==(const RowHeightWindow&) const = default;
};

struct RowHeightIndex {
  bool built = false;
  std::uint64_t row_count = 0;
  std::uint8_t default_lines = 0;   // every row's count while uniform; 0 once exact
  std::vector<std::uint8_t> lines;  // exact form only
  std::vector<std::uint64_t>
      block_sums;  // exact form: entry b: lines before row 1024 * b; last: the total
  // Exact form: the largest entry of `lines` (1 when there are none), kept
  // with the block sums so a uniform-height view costs nothing per frame.
  std::uint8_t tallest = 1;
  std::optional<RowHeightWindow> window;
  bool operator==(const RowHeightIndex&) const = default;
};

// Resizes block_sums to ceil(lines / 1024) + 1 entries (new entries 0) and
// recomputes them from block `first_block` on; earlier entries keep their
// values. A first block past the end is clamped to the last entry. `tallest`
// is recounted from the lines it walks: a rebuild from block 0 sets it, a
// later first block can only raise it.
void rebuild_row_height_blocks(RowHeightIndex& index, std::uint64_t first_block);

// Text lines above display row `row`; the row is clamped to the row count,
// so the row count gives the lines of the whole body. While the index is
// uniform with a window, rows outside it count default_lines each.
std::uint64_t lines_before_row(const RowHeightIndex& index, std::uint64_t row);

// The distance from the body top to the top of `row`, in double precision;
// for the row count it is the body height.
double row_top_offset(const RowHeightIndex& index, std::uint64_t row, float line_height,
                      float row_pad);

// Makes the index uniform: n rows of `default_lines` lines (0 counts as 1),
// in constant time; the per-row counts of an exact index are freed off the
// main thread. The window is left as it is.
void reset_row_heights(RowHeightIndex& index, std::uint64_t n, std::uint8_t default_lines);

// Row tops as the table widget sees them: through the index the grid hands
// it, or default row height x row when there is none.
struct RowTops {
  const RowHeightIndex* index = nullptr;  // used only when built
  RowGeometry geometry;
  float default_row_height = 24.0f;

  double top(std::uint64_t row) const;
  // The largest row r in 0..=last with top(r) <= y (0 when none is).
  std::uint64_t last_row_at_or_above(double y, std::uint64_t last) const;
};

// What the grid measures synchronously while the index is uniform: the
// cells of the wrapped columns in the last frame's visible rows.
struct WindowSource {
  const buffer::TableBuffer& table;
  std::span<const std::uint32_t> display_rows;  // display row -> data row
};

// Line counts of display rows [first, end) under the request, each 1..max.
RowHeightWindow measure_row_window(const WindowSource& source, const WrapRequest& request,
                                   std::uint64_t first, std::uint64_t end);

struct RowHeightUpkeep {
  bool grouped = false;
  std::uint64_t row_count = 0;  // data rows on display
  std::uint8_t estimate = 1;    // the uniform line estimate
  std::uint8_t max_lines = 3;   // the cap on a measured row
  bool uniform_height = false;
  const WrapRequest* wrap = nullptr;  // this frame's wrap request, if any
  // Display rows [begin, end) the widget showed in the last frame, if any.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> visible_rows;
};

// The per-frame upkeep of the tab's index; returns the index the table
// widget is to use: the tab's, `frame_local` (every row as tall as the
// tallest measured one), or none in a grouped view.
const RowHeightIndex* upkeep_row_heights(RowHeightIndex& index, const RowHeightUpkeep& in,
                                         const WindowSource& source, RowHeightIndex& frame_local);

}  // namespace velmora::grid

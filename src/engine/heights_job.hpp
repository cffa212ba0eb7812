#pragma once
// The "heights" job: how many text lines each display row needs when some
// columns are shown wrapped. Counts characters only; the grid does the pixel
// arithmetic from the line counts.
//
// Thread affinity: heights_job runs on its own short-lived job thread and
// reads only its request (the table's columns and the display row list are
// shared read-only). The job pump applies the result to the tab's
// RowHeightIndex with apply_heights_result on the main thread.

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "compute/compute_worker.hpp"
#include "grid_model/row_height_index.hpp"
#include "grid_state/grid_state.hpp"

namespace velmora::engine {

struct HeightsRequest {
  buffer::TableBuffer table;              // a clone: columns shared read-only
  compute::SharedRows rows;               // data row indices in display order; null = none
  std::vector<grid::WrapColumn> columns;  // the wrapped columns
  std::uint8_t max_lines = 3;             // 0 counts as 1
};

struct HeightsResult {
  // One count per entry of the request's rows, in the same order; each is
  // 1..max(max_lines, 1).
  std::vector<std::uint8_t> lines;
  // The index's block sums over `lines` (see grid::RowHeightIndex), summed
  // on the job's thread: over 10 M rows that pass is a frame's worth.
  std::vector<std::uint64_t> block_sums;
  std::uint8_t tallest = 1;  // the largest of `lines`, found in the same pass
};

// Measures every wrapped column in one pass over its values (in data order)
// and takes, per display row, the largest line count of its wrapped cells.
// A column index past the table, or a table without data, adds nothing: its
// rows count 1 line for it. A null or empty value takes one line.
// Returns nullopt once `cancel` is raised (the slot was dropped).
std::optional<HeightsResult> heights_job(HeightsRequest request, const std::atomic<bool>& cancel);

// Makes `lines` the index's exact per-row line counts: block sums rebuilt,
// built, row count = lines.size(), no default count, no windowed table.
// The index's old counts are freed off the main thread.
void apply_heights_result(grid::RowHeightIndex& index, std::vector<std::uint8_t> lines);
// The same with the job's block sums, used as they are when they fit.
void apply_heights_result(grid::RowHeightIndex& index, HeightsResult result);

}  // namespace velmora::engine

#pragma once
// Line counts of the display rows, with block sums so the top of any row is
// one lookup plus a sum of at most 1023 bytes. Main thread only.
//
// Invariant: block_sums matches lines (after every change of `lines` the
// sums are rebuilt from the first block touched); every count is 1..255.

#include <cstdint>
#include <optional>
#include <vector>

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
  std::uint8_t default_lines = 0;  // every row's count while uniform; 0 once exact
  std::vector<std::uint8_t> lines;
  std::vector<std::uint64_t> block_sums;  // entry b: lines before row 1024 * b; last: the total
  std::optional<RowHeightWindow> window;
  bool operator==(const RowHeightIndex&) const = default;
};

// Resizes block_sums to ceil(lines / 1024) + 1 entries (new entries 0) and
// recomputes them from block `first_block` on; earlier entries keep their
// values. A first block past the end is clamped to the last entry.
void rebuild_row_height_blocks(RowHeightIndex& index, std::uint64_t first_block);

}  // namespace velmora::grid

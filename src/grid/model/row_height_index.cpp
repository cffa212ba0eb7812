/*
 * Turns per-row line counts into running totals per block of 1024 rows; 2500 rows give 3 blocks
 * and 4 entries, the last holding the grand total.
 */
#include "grid/model/row_height_index.hpp"

#include <algorithm>

namespace velmora::grid {

void rebuild_row_height_blocks(RowHeightIndex& index, std::uint64_t first_block) {
  const std::uint64_t n = index.lines.size();
  const std::uint64_t blocks = (n + kRowHeightBlock - 1) / kRowHeightBlock;
  index.block_sums.resize(blocks + 1, 0);
  const std::uint64_t from = std::min(first_block, blocks);
  // This entry seeds the sum, so everything before the first block must already be counted in it.
  std::uint64_t sum = from == 0 ? 0 : index.block_sums[from];
  for (std::uint64_t b = from; b <= blocks; ++b) {
    index.block_sums[b] = sum;
    if (b == blocks) break;
    const std::uint64_t begin = b * kRowHeightBlock;
    const std::uint64_t end = std::min(begin + kRowHeightBlock, n);
    for (std::uint64_t r = begin; r < end; ++r)
      sum += index.lines[r];
  }
}

}  // namespace velmora::grid

#pragma once
// Grouping for the compute worker: the layout of build_group_level, with the
// keys of each level's rows read in parallel when there are many of them.
// Runs on the compute worker's thread and the TBB pool; reads the table only.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "compute/grouping.hpp"

namespace velmora::compute {

struct GroupTuning {
  std::size_t parallel_from = 1u << 17;  // fewer rows: the calling thread alone
  std::size_t block_rows = 1u << 16;     // rows read by one task
  // Per-block counts are kept while blocks x groups stays this small; beyond
  // it the rows are scattered on one thread.
  std::size_t max_count_cells = 1u << 20;
};

// Same contract and result as build_group_level: groups in order of their
// first row, each group's rows in arrival order, headers depth-first with
// positions from `start`; a raised cancel flag returns a partial result.
std::vector<std::uint32_t> group_rows(const buffer::TableBuffer& table,
                                      std::span<const std::uint32_t> rows,
                                      std::span<const std::size_t> group_columns, std::size_t level,
                                      std::uint32_t start, std::uint32_t parent,
                                      std::vector<GroupHeader>& headers, TextInterner& interner,
                                      const std::atomic<bool>& cancel,
                                      const GroupTuning& tuning = {});

}  // namespace velmora::compute

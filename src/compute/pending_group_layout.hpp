#pragma once
// The group tree grown chunk by chunk while a grouped, unsorted file loads:
// only each new chunk's rows are filtered and placed, and the tree is
// flattened into a display order when it is shown. Main thread only.

#include <cstdint>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "compute/compute_worker.hpp"
#include "compute/grouping.hpp"
#include "frame/table.hpp"
#include "view/rules.hpp"

namespace velmora::compute {

struct PendingGroupLayout {
  std::vector<std::size_t> group_columns;  // the enabled group-by columns it was built for
  std::vector<view::FilterRule> filters;   // the enabled filters it was built for
  std::vector<GroupNode> roots;            // top-level groups in order of first appearance
  TextInterner interner;
  absl::flat_hash_map<GroupValue, std::uint32_t> root_index;
};

// Places the chunk's rows that pass the layout's filters into the tree; a
// row's index is old_rows plus its position in the chunk. False, with the
// tree unchanged, when a group column is not a column of the chunk.
bool extend_pending_group_layout(PendingGroupLayout& layout, const frame::Table& chunk,
                                 std::uint64_t old_rows);

// The tree as a display order and its group headers, depth-first from position 0.
void flatten_pending_group_layout(const PendingGroupLayout& layout, RowList& rows,
                                  std::vector<GroupHeader>& headers);

}  // namespace velmora::compute

#pragma once
// The group tree grown chunk by chunk while a grouped, unsorted file loads:
// only each new chunk's rows are filtered and placed, and the tree is
// flattened into a display order when it is shown. The tree is grown and
// flattened on a worker, one step at a time; the rules and the chunks that
// wait for the next step stay with the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "compute/compute_worker.hpp"
#include "compute/grouping.hpp"
#include "frame/table.hpp"
#include "view/rules.hpp"

namespace velmora::compute {

struct PendingGroupTree {
  std::vector<GroupNode> roots;  // top-level groups in order of first appearance
  TextInterner interner;
  absl::flat_hash_map<GroupValue, std::uint32_t> root_index;
};

// A loaded chunk waiting to join the tree; its first row is row `old_rows`.
struct PendingChunk {
  frame::Table table;
  std::uint64_t old_rows = 0;
};

struct PendingGroupLayout {
  std::vector<std::size_t> group_columns;  // the enabled group-by columns it was built for
  std::vector<view::FilterRule> filters;   // the enabled filters it was built for
  // Touched only by the step in flight while one runs (the tab's slot says).
  std::shared_ptr<PendingGroupTree> tree = std::make_shared<PendingGroupTree>();
  std::vector<PendingChunk> queued;  // main thread: chunks for the next step
  std::uint64_t grouped_rows = 0;    // rows in the tree after the last step
  bool finishing = false;            // the load is done: the next layout shown is the last
};

// Places the chunk's rows that pass `filters` into the tree; a row's index
// is old_rows plus its position in the chunk. False, with the tree
// unchanged, when a group column is not a column of the chunk.
bool extend_pending_group_layout(PendingGroupTree& tree,
                                 const std::vector<std::size_t>& group_columns,
                                 const std::vector<view::FilterRule>& filters,
                                 const frame::Table& chunk, std::uint64_t old_rows);

// The tree as a display order and its group headers, depth-first from position 0.
void flatten_pending_group_layout(const PendingGroupTree& tree, RowList& rows,
                                  std::vector<GroupHeader>& headers);

struct PendingLayoutShown {
  std::shared_ptr<RowList> rows;
  std::vector<GroupHeader> headers;
};

struct PendingLayoutStep {
  bool ok = true;  // false: a chunk lacked a group column; the tree is not to be used
  std::uint64_t grouped_rows = 0;
  std::optional<PendingLayoutShown> shown;  // set when the step was asked to flatten
};

// One step, on a worker: the chunks join the tree in order, then the tree
// is flattened when `flatten`. Nullopt when `cancel` was raised.
std::optional<PendingLayoutStep> grow_pending_tree(PendingGroupTree& tree,
                                                   const std::vector<std::size_t>& group_columns,
                                                   const std::vector<view::FilterRule>& filters,
                                                   const std::vector<PendingChunk>& chunks,
                                                   bool flatten, const std::atomic<bool>& cancel);

}  // namespace velmora::compute

/*
 * Grows a group tree from loaded chunks and turns it into a display order on request. A step adds
 * its chunks in order, filtering the rows and walking each passing row from a root down to a leaf,
 * then optionally flattens the whole tree. The tree and its interner persist between steps, so
 * equal keys from different chunks meet in the same node.
 */
#include "compute/pending_group_layout.hpp"

#include "compute/filter_mask.hpp"

namespace velmora::compute {
namespace {

// The child of `children` keyed by `key`, appended when it is new.
GroupNode& find_or_add(std::vector<GroupNode>& children,
                       absl::flat_hash_map<GroupValue, std::uint32_t>& index,
                       const GroupValue& key) {
  // The map stores positions in `children`, so siblings must not be reordered or erased. The
  // returned reference holds until the next append to the same vector.
  auto [it, inserted] = index.try_emplace(key, static_cast<std::uint32_t>(children.size()));
  if (inserted) {
    children.emplace_back();
    children.back().key = key;
  }
  return children[it->second];
}

}  // namespace

bool extend_pending_group_layout(PendingGroupTree& tree,
                                 const std::vector<std::size_t>& group_columns,
                                 const std::vector<view::FilterRule>& filters,
                                 const frame::Table& chunk, std::uint64_t old_rows) {
  std::vector<GroupAccess> access;
  access.reserve(group_columns.size());
  for (std::size_t c : group_columns) {
    // Columns are checked before the first row is placed, which is what leaves the tree unchanged
    // on failure.
    if (c >= chunk.width()) return false;
    access.push_back(group_access(chunk, c));
  }
  if (access.empty()) return true;
  const std::vector<std::uint8_t> mask = filter_row_mask(chunk, filters, chunk.height());
  for (std::size_t i = 0; i < chunk.height() && i < mask.size(); ++i) {
    if (mask[i] != 1) continue;
    const auto row = static_cast<std::uint32_t>(i);
    GroupNode* node =
        &find_or_add(tree.roots, tree.root_index, group_key_of_cell(access[0], row, tree.interner));
    node->count += 1;
    for (std::size_t level = 1; level < access.size(); ++level) {
      const GroupValue key = group_key_of_cell(access[level], row, tree.interner);
      // The pointer stays valid while descending, because this append goes to the node's own
      // children and not to the vector holding the node.
      node = &find_or_add(node->children, node->child_index, key);
      node->count += 1;
    }
    // Keys are read with the chunk's row number, but the leaf stores the table's: row 3 of a chunk
    // with old_rows 1000 is stored as 1003.
    node->rows.push_back(static_cast<std::uint32_t>(old_rows + i));
  }
  return true;
}

void flatten_pending_group_layout(const PendingGroupTree& tree, RowList& rows,
                                  std::vector<GroupHeader>& headers) {
  // A root's count already includes the rows of its whole subtree, so summing the roots gives the
  // full size.
  std::uint64_t total = 0;
  for (const GroupNode& root : tree.roots)
    total += root.count;
  rows.clear();
  rows.reserve(total);
  headers.clear();
  headers.reserve(count_group_nodes(tree.roots));
  flatten_group_tree(tree.roots, 0, 0, kNoParent, rows, headers, tree.interner);
}

std::optional<PendingLayoutStep> grow_pending_tree(PendingGroupTree& tree,
                                                   const std::vector<std::size_t>& group_columns,
                                                   const std::vector<view::FilterRule>& filters,
                                                   const std::vector<PendingChunk>& chunks,
                                                   bool flatten, const std::atomic<bool>& cancel) {
  PendingLayoutStep step;
  for (const PendingChunk& c : chunks) {
    if (cancel.load(std::memory_order_relaxed)) return std::nullopt;
    if (!extend_pending_group_layout(tree, group_columns, filters, c.table, c.old_rows)) {
      // Chunks before the failing one have already joined the tree by now.
      step.ok = false;
      return step;
    }
  }
  for (const GroupNode& root : tree.roots)
    step.grouped_rows += root.count;
  // A cancel first noticed here still returns the step, with `shown` left empty.
  if (flatten && !cancel.load(std::memory_order_relaxed)) {
    PendingLayoutShown shown;
    shown.rows = std::make_shared<RowList>();
    flatten_pending_group_layout(tree, *shown.rows, shown.headers);
    step.shown = std::move(shown);
  }
  return step;
}

}  // namespace velmora::compute

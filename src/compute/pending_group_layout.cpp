#include "compute/pending_group_layout.hpp"

#include "compute/filter_mask.hpp"

namespace velmora::compute {
namespace {

// The child of `children` keyed by `key`, appended when it is new.
GroupNode& find_or_add(std::vector<GroupNode>& children,
                       absl::flat_hash_map<GroupValue, std::uint32_t>& index,
                       const GroupValue& key) {
  auto [it, inserted] = index.try_emplace(key, static_cast<std::uint32_t>(children.size()));
  if (inserted) {
    children.emplace_back();
    children.back().key = key;
  }
  return children[it->second];
}

}  // namespace

bool extend_pending_group_layout(PendingGroupLayout& layout, const frame::Table& chunk,
                                 std::uint64_t old_rows) {
  std::vector<GroupAccess> access;
  access.reserve(layout.group_columns.size());
  for (std::size_t c : layout.group_columns) {
    if (c >= chunk.width()) return false;
    access.push_back(group_access(chunk, c));
  }
  if (access.empty()) return true;
  const std::vector<std::uint8_t> mask = filter_row_mask(chunk, layout.filters, chunk.height());
  for (std::size_t i = 0; i < chunk.height() && i < mask.size(); ++i) {
    if (mask[i] != 1) continue;
    const auto row = static_cast<std::uint32_t>(i);
    GroupNode* node = &find_or_add(layout.roots, layout.root_index,
                                   group_key_of_cell(access[0], row, layout.interner));
    node->count += 1;
    for (std::size_t level = 1; level < access.size(); ++level) {
      const GroupValue key = group_key_of_cell(access[level], row, layout.interner);
      node = &find_or_add(node->children, node->child_index, key);
      node->count += 1;
    }
    node->rows.push_back(static_cast<std::uint32_t>(old_rows + i));
  }
  return true;
}

void flatten_pending_group_layout(const PendingGroupLayout& layout, RowList& rows,
                                  std::vector<GroupHeader>& headers) {
  std::uint64_t total = 0;
  for (const GroupNode& root : layout.roots)
    total += root.count;
  rows.clear();
  rows.reserve(total);
  headers.clear();
  headers.reserve(count_group_nodes(layout.roots));
  flatten_group_tree(layout.roots, 0, 0, kNoParent, rows, headers, layout.interner);
}

}  // namespace velmora::compute

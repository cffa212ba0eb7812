/*
 * Builds nested group headers with a matching row order, and answers lookups on the resulting
 * list. Headers come either from recursively splitting a row list one group column at a time, or
 * from flattening a tree of GroupNode. Both ways append a group's header before descending into
 * it, so a parent's index is lower than its children's, and the lookups at the end rely on that.
 * The interner that made the keys must also be the one that turns them into labels.
 */
#include "compute/grouping.hpp"

#include <algorithm>
#include <string_view>

#include "core/cancel.hpp"

namespace velmora::compute {
namespace {

// Arguments that stay fixed through the recursion. It holds references, so it must not outlive the
// build_group_level call. The levels share one `headers` list, which is why an index into it can
// serve as a parent link at a deeper level.
struct LevelRun {
  const frame::Table& table;
  std::span<const std::size_t> group_columns;
  std::vector<GroupHeader>& headers;
  TextInterner& interner;
  const std::atomic<bool>& cancel;

  bool cancelled() const { return is_cancelled(cancel); }

  // Appends the regrouped rows to `out`.
  void group(std::span<const std::uint32_t> rows, std::size_t level, std::uint32_t start,
             std::uint32_t parent, std::vector<std::uint32_t>& out) {
    // After a cancel `out` may hold fewer rows than came in, because the loop over groups below
    // returns without copying the groups it has not reached.
    if (level >= group_columns.size() || cancelled()) {
      out.insert(out.end(), rows.begin(), rows.end());
      return;
    }
    const GroupAccess access = group_access(table, group_columns[level]);
    // Group of every row, groups numbered by their first row.
    std::vector<GroupValue> keys;
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> group_of(rows.size());
    absl::flat_hash_map<GroupValue, std::uint32_t> index;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const GroupValue key = group_key_of_cell(access, rows[i], interner);
      // keys.size() is read before the push below, so a new key gets the index its entry is about
      // to take; a known key keeps its earlier number.
      auto [it, inserted] = index.try_emplace(key, static_cast<std::uint32_t>(keys.size()));
      if (inserted) {
        keys.push_back(key);
        sizes.push_back(0);
      }
      group_of[i] = it->second;
      ++sizes[it->second];
    }
    // Stable scatter: each group's rows contiguous, in arrival order.
    std::vector<std::uint32_t> offset(keys.size() + 1, 0);
    // Prefix sums give each group's first slot. Rows 5, 6, 7, 8 with keys B, A, B, B number B as 0
    // and A as 1; sizes are 3 and 1, offsets 0, 3, 4, and `grouped` becomes 5, 7, 8, 6.
    for (std::size_t g = 0; g < keys.size(); ++g)
      offset[g + 1] = offset[g] + sizes[g];
    std::vector<std::uint32_t> grouped(rows.size());
    {
      // The write cursors are a copy because `offset` is needed unchanged for the subspans below.
      std::vector<std::uint32_t> fill(offset.begin(), offset.end() - 1);
      for (std::size_t i = 0; i < rows.size(); ++i)
        grouped[fill[group_of[i]]++] = rows[i];
    }
    std::uint32_t position = start;
    for (std::size_t g = 0; g < keys.size(); ++g) {
      if (cancelled()) return;
      const std::uint32_t size = sizes[g];
      // Kept as an index, since deeper levels append to `headers` and a reference could dangle
      // when the vector grows.
      const auto h = static_cast<std::uint32_t>(headers.size());
      headers.push_back(GroupHeader{group_key_label(keys[g], interner), position, position + size,
                                    parent, static_cast<std::uint8_t>(level)});
      // The first subgroup starts at the same position as its parent. `grouped` must stay alive
      // here because the deeper levels read it through the span.
      group(std::span(grouped).subspan(offset[g], size), level + 1, position, h, out);
      position += size;
    }
  }
};

}  // namespace

std::vector<std::uint32_t> build_group_level(
    const buffer::TableBuffer& table, std::span<const std::uint32_t> rows,
    std::span<const std::size_t> group_columns, std::size_t level, std::uint32_t start,
    std::uint32_t parent, std::vector<GroupHeader>& headers, TextInterner& interner,
    const std::atomic<bool>& cancel) {
  if (level >= group_columns.size() || is_cancelled(cancel) || !table.frame) {
    return {rows.begin(), rows.end()};
  }
  std::vector<std::uint32_t> out;
  out.reserve(rows.size());
  LevelRun{*table.frame, group_columns, headers, interner, cancel}.group(rows, level, start, parent,
                                                                         out);
  return out;
}

std::uint32_t flatten_group_tree(std::span<const GroupNode> nodes, std::uint8_t depth,
                                 std::uint32_t start, std::uint32_t parent,
                                 std::vector<std::uint32_t>& out_rows,
                                 std::vector<GroupHeader>& out_headers,
                                 const TextInterner& interner) {
  std::uint32_t position = start;
  for (const GroupNode& node : nodes) {
    const auto h = static_cast<std::uint32_t>(out_headers.size());
    out_headers.push_back(GroupHeader{group_key_label(node.key, interner), position,
                                      position + static_cast<std::uint32_t>(node.count), parent,
                                      depth});
    if (!node.children.empty()) {
      // The returned position is where the next sibling starts. A node starting at 0 with leaves
      // of 2 and 3 rows yields ranges 0-5, 0-2 and 2-5, then continues at 5. An inner node's own
      // `rows` are not read.
      position = flatten_group_tree(node.children, static_cast<std::uint8_t>(depth + 1), position,
                                    h, out_rows, out_headers, interner);
    } else {
      out_rows.insert(out_rows.end(), node.rows.begin(), node.rows.end());
      position += static_cast<std::uint32_t>(node.rows.size());
    }
    // The range must cover exactly the rows emitted, whatever `count` says.
    out_headers[h].end = position;
  }
  return position;
}

std::size_t count_group_nodes(std::span<const GroupNode> nodes) {
  std::size_t n = nodes.size();
  for (const GroupNode& node : nodes)
    n += count_group_nodes(node.children);
  return n;
}

// The root exists from the start, so kRoot is valid even for an empty set. Paths with a common
// prefix share nodes: {A} and {A, x} give root 0, A as 1 and x as 2, with 1 and 2 marked.
CollapsedTrie::CollapsedTrie(const view::CollapsedSet& collapsed) : nodes_(1) {
  for (const view::GroupPath& path : collapsed) {
    std::uint32_t at = kRoot;
    for (const std::string& label : path) {
      auto it = nodes_[at].children.find(label);
      if (it == nodes_[at].children.end()) {
        const auto next = static_cast<std::uint32_t>(nodes_.size());
        // Nodes are linked by index because emplace_back may move them; `it` must not be used
        // after this point.
        nodes_[at].children.emplace(label, next);
        nodes_.emplace_back();
        at = next;
      } else {
        at = it->second;
      }
    }
    // Marks just the end of the path. A prefix stays unmarked unless it is in the set itself.
    nodes_[at].marked = true;
  }
}

std::uint32_t CollapsedTrie::child(std::uint32_t node, std::string_view label) const {
  // kNoMatch has to be tested first, as it is not a valid index into nodes_.
  if (node == kNoMatch || nodes_[node].children.empty()) return kNoMatch;
  auto it = nodes_[node].children.find(label);
  return it == nodes_[node].children.end() ? kNoMatch : it->second;
}

std::vector<bool> collapsed_header_flags(std::span<const GroupHeader> headers,
                                         const view::CollapsedSet& collapsed) {
  std::vector<bool> flags(headers.size(), false);
  if (collapsed.empty()) return flags;
  const CollapsedTrie trie(collapsed);
  std::vector<std::uint32_t> match(headers.size(), CollapsedTrie::kNoMatch);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const GroupHeader& h = headers[i];
    std::uint32_t from = CollapsedTrie::kRoot;  // for an outermost header
    if (h.parent != kNoParent) {
      // Parents come first; anything else is a malformed list and matches nothing.
      if (h.parent >= i) continue;
      from = match[h.parent];
    }
    // A miss carries down, since a child of kNoMatch is kNoMatch. With {A, x} collapsed, header A
    // matches but is not flagged, x below A is flagged, and x below B is not.
    match[i] = trie.child(from, h.label);
    flags[i] = trie.marked(match[i]);
  }
  return flags;
}

std::optional<std::size_t> innermost_group_at(std::span<const GroupHeader> headers,
                                              std::uint64_t position) {
  // Finds the first header starting after the position; the one before it is the candidate. With A
  // 0-5, x 0-2 and y 2-5, position 3 lands on y. Position 5 also lands on y, climbs to A and ends
  // as nullopt.
  const auto it =
      std::upper_bound(headers.begin(), headers.end(), position,
                       [](std::uint64_t p, const GroupHeader& h) { return p < h.start; });
  if (it == headers.begin()) return std::nullopt;
  std::size_t at = static_cast<std::size_t>(it - headers.begin()) - 1;
  // Only an empty group can start here without holding the position; its
  // ancestors may still hold it.
  while (position >= headers[at].end) {
    const std::uint32_t parent = headers[at].parent;
    // Requiring a smaller parent index makes `at` shrink on each step, so the climb ends even on a
    // malformed list.
    if (parent == kNoParent || parent >= at) return std::nullopt;
    at = parent;
  }
  return at;
}

view::GroupPath group_header_path(std::span<const GroupHeader> headers, std::size_t index) {
  view::GroupPath path;
  if (index >= headers.size()) return path;
  std::size_t at = index;
  while (true) {
    path.push_back(headers[at].label);
    const std::uint32_t parent = headers[at].parent;
    // A parent always precedes its child; stop on anything else rather than loop.
    if (parent == kNoParent || parent >= at) break;
    at = parent;
  }
  // Labels were gathered from the header outwards, so they are reversed to put the outermost
  // first.
  return {path.rbegin(), path.rend()};
}

}  // namespace velmora::compute

#pragma once
// Grouped layouts: group rows nested by the enabled group-by columns, each
// group keeping its rows in arrival order, groups in the order of their first
// row (never sorted). Pure functions; they run on the compute worker or, for
// the loading tree, on the main thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "buffer/table_buffer.hpp"
#include "compute/group_key.hpp"
#include "view/rules.hpp"

namespace velmora::compute {

inline constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;

// One group row of a layout. Headers are listed depth-first (a group before
// its subgroups), and a group's subgroups partition its range in order.
// Positions count data rows only; the grid inserts the group rows when it draws.
struct GroupHeader {
  std::string label;                 // the key as shown: its text, "NULL" or "(unreadable)"
  std::uint32_t start = 0;           // display position of the group's first row
  std::uint32_t end = 0;             // one past its last row
  std::uint32_t parent = kNoParent;  // index of the parent header
  std::uint8_t depth = 0;            // 0 for the outermost group-by column
  bool operator==(const GroupHeader&) const = default;
};

// A header list shared read-only between the tab and its jobs; never changed
// while shared (a new list replaces it).
using SharedHeaders = std::shared_ptr<const std::vector<GroupHeader>>;

// A node of the tree grown chunk by chunk while a file loads.
struct GroupNode {
  std::vector<std::uint32_t> rows;  // a leaf's data rows in arrival order; empty for inner nodes
  std::vector<GroupNode> children;  // first-seen order
  GroupValue key;
  absl::flat_hash_map<GroupValue, std::uint32_t> child_index;
  std::uint64_t count = 0;  // rows that reached this node, at any depth below it
};

// Regroups `rows` from `level` down and appends the headers of every level
// from `level` on to `headers`, their positions counted from `start`.
// Returns `rows` unchanged when there is no level left or no data. When
// `cancel` is raised the partial result is returned (the caller discards it).
std::vector<std::uint32_t> build_group_level(
    const buffer::TableBuffer& table, std::span<const std::uint32_t> rows,
    std::span<const std::size_t> group_columns, std::size_t level, std::uint32_t start,
    std::uint32_t parent, std::vector<GroupHeader>& headers, TextInterner& interner,
    const std::atomic<bool>& cancel);

// Appends the layout of the forest (headers depth-first, leaf rows in order)
// and returns the next row position. A header's end is where its subtree's
// rows actually end.
std::uint32_t flatten_group_tree(std::span<const GroupNode> nodes, std::uint8_t depth,
                                 std::uint32_t start, std::uint32_t parent,
                                 std::vector<std::uint32_t>& out_rows,
                                 std::vector<GroupHeader>& out_headers,
                                 const TextInterner& interner);

// Nodes of the forest at every level.
std::size_t count_group_nodes(std::span<const GroupNode> nodes);

// The collapsed paths as a prefix tree, for walking a header list with one
// lookup per header. Labels point into the set, which must outlive it.
class CollapsedTrie {
 public:
  static constexpr std::uint32_t kNoMatch = 0xFFFFFFFFu;
  static constexpr std::uint32_t kRoot = 0;

  explicit CollapsedTrie(const view::CollapsedSet& collapsed);
  // The node below `node` for `label`, or kNoMatch (also for node kNoMatch).
  std::uint32_t child(std::uint32_t node, std::string_view label) const;
  // The path to `node` is one of the collapsed paths.
  bool marked(std::uint32_t node) const { return node != kNoMatch && nodes_[node].marked; }

 private:
  struct Node {
    absl::flat_hash_map<std::string_view, std::uint32_t> children;
    bool marked = false;
  };
  std::vector<Node> nodes_;
};

// One flag per header: true exactly when its full label path is in the set.
// Headers below a collapsed group are not flagged themselves. Linear in the
// number of headers.
std::vector<bool> collapsed_header_flags(std::span<const GroupHeader> headers,
                                         const view::CollapsedSet& collapsed);

// The deepest header whose rows hold row position `position`, or nullopt.
// Headers are depth-first, so their starts never decrease and a child
// follows its parent with the same start: the last header starting at or
// before the position is the deepest one holding it (its ancestors hold it
// too). O(log n), for lookups that run per frame or per key press.
std::optional<std::size_t> innermost_group_at(std::span<const GroupHeader> headers,
                                              std::uint64_t position);

// The labels of the header at `index` and its ancestors, outermost first.
// Empty for an index out of range.
view::GroupPath group_header_path(std::span<const GroupHeader> headers, std::size_t index);

}  // namespace velmora::compute

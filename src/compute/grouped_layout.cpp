#include "compute/grouped_layout.hpp"

#include <algorithm>
#include <array>

namespace velmora::compute {

GroupedLayout build_grouped_layout(std::span<const GroupHeader> headers,
                                   const view::CollapsedSet& collapsed,
                                   const std::atomic<bool>* cancel) {
  GroupedLayout layout;
  if (headers.empty()) return layout;
  std::uint8_t deepest = 0;
  for (const GroupHeader& h : headers)
    deepest = std::max(deepest, h.depth);

  // Without collapsed groups nothing is looked up. Otherwise each header's
  // trie node comes from the last header one level up, which is its parent
  // in a depth-first list; headers inside a collapsed group are not looked up.
  // The trie keeps views into `collapsed`, so it is built on the caller's set
  // itself, never on a copy that dies before the walk.
  const bool any_collapsed = !collapsed.empty();
  const CollapsedTrie trie(collapsed);
  std::array<std::uint32_t, 256> node_at_depth{};
  node_at_depth.fill(CollapsedTrie::kNoMatch);

  layout.offsets.reserve(headers.size() + 1);
  layout.offsets.push_back(0);
  std::uint32_t n = 0;
  bool hiding = false;
  std::uint8_t hiding_depth = 0;
  constexpr std::size_t kCancelStride = 1u << 16;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (cancel && i % kCancelStride == 0 && cancel->load(std::memory_order_relaxed)) break;
    const GroupHeader& h = headers[i];
    if (hiding && h.depth > hiding_depth) {
      layout.offsets.push_back(n);
      continue;
    }
    n += 1;
    bool folded = false;
    if (any_collapsed) {
      const std::uint32_t from = h.depth == 0 ? CollapsedTrie::kRoot : node_at_depth[h.depth - 1];
      node_at_depth[h.depth] = trie.child(from, h.label);
      folded = trie.marked(node_at_depth[h.depth]);
    }
    if (folded) {
      if (h.end > h.start) layout.collapsed_data_rows += h.end - h.start;
      hiding = true;
      hiding_depth = h.depth;
    } else {
      hiding = false;
      if (h.depth == deepest && h.end > h.start) n += h.end - h.start;
    }
    layout.offsets.push_back(n);
  }
  layout.row_count = n;
  layout.max_depth = deepest;
  return layout;
}

}  // namespace velmora::compute

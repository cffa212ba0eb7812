#include "compute/grouped_layout.hpp"

#include <algorithm>

namespace velmora::compute {

GroupedLayout build_grouped_layout(std::span<const GroupHeader> headers,
                                   const view::CollapsedSet& collapsed) {
  GroupedLayout layout;
  if (headers.empty()) return layout;
  std::uint8_t deepest = 0;
  for (const GroupHeader& h : headers)
    deepest = std::max(deepest, h.depth);
  const std::vector<bool> folded = collapsed_header_flags(headers, collapsed);

  layout.offsets.reserve(headers.size() + 1);
  layout.offsets.push_back(0);
  std::uint32_t n = 0;
  bool hiding = false;
  std::uint8_t hiding_depth = 0;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const GroupHeader& h = headers[i];
    if (hiding && h.depth > hiding_depth) {
      layout.offsets.push_back(n);
      continue;
    }
    n += 1;
    if (folded[i]) {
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

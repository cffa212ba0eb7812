#include "view/visible_order.hpp"

#include <algorithm>

#include "view/column_settings.hpp"
#include "view/rule_ops.hpp"

namespace velmora::view {

std::uint64_t next_cache_serial() {
  // Main thread only, like every cache keyed on it.
  static std::uint64_t last = 0;
  return ++last;
}

const std::vector<std::size_t>& VisibleOrderCache::get(const ViewSpec& view, std::size_t n,
                                                       std::span<const GroupKey> group_keys) {
  std::vector<std::size_t> groups = enabled_group_columns(group_keys);
  const bool same = valid_ && n_ == n && groups_ == groups && base_order_ == view.col_order &&
                    shown_ == view.col_visible;
  if (same) return order_;
  order_ = visible_column_order(view, n, group_keys);
  valid_ = true;
  n_ = n;
  groups_ = std::move(groups);
  base_order_ = view.col_order;
  shown_ = view.col_visible;
  serial_ = next_cache_serial();
  return order_;
}

}  // namespace velmora::view

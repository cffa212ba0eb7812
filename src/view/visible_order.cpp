#include "view/visible_order.hpp"

#include <algorithm>
#include <cstring>

#include "view/column_settings.hpp"
#include "view/rule_ops.hpp"

namespace velmora::view {

std::uint64_t next_cache_serial() {
  // Main thread only, like every cache keyed on it.
  static std::uint64_t last = 0;
  return ++last;
}

bool same_flags(const std::vector<bool>& a, const std::vector<bool>& b) {
  if (a.size() != b.size()) return false;
#if defined(__GLIBCXX__)
  // libstdc++ keeps the flags in whole words from begin()._M_p; the bits of
  // the last word past the end are not compared.
  constexpr std::size_t bits = sizeof(*a.begin()._M_p) * 8;
  const std::size_t whole = a.size() / bits;
  if (whole > 0 &&
      std::memcmp(a.begin()._M_p, b.begin()._M_p, whole * sizeof(*a.begin()._M_p)) != 0)
    return false;
  for (std::size_t i = whole * bits; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
#else
  return a == b;
#endif
}

std::shared_ptr<const std::vector<std::size_t>> VisibleOrderCache::shared(
    const ViewSpec& view, std::size_t n, std::span<const GroupKey> group_keys) {
  std::vector<std::size_t> groups = enabled_group_columns(group_keys);
  const bool same = valid_ && n_ == n && groups_ == groups &&
                    same_list(base_order_, view.col_order) && same_flags(shown_, view.col_visible);
  if (same) return order_;
  order_ =
      std::make_shared<const std::vector<std::size_t>>(visible_column_order(view, n, group_keys));
  valid_ = true;
  n_ = n;
  groups_ = std::move(groups);
  base_order_ = view.col_order;
  shown_ = view.col_visible;
  serial_ = next_cache_serial();
  return order_;
}

}  // namespace velmora::view

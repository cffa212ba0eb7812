#include "view/column_settings.hpp"

#include <numeric>
#include <utility>

#include "view/rule_ops.hpp"

namespace velmora::view {
namespace {

std::vector<std::size_t> identity(std::size_t n) {
  std::vector<std::size_t> v(n);
  std::iota(v.begin(), v.end(), std::size_t{0});
  return v;
}

}  // namespace

void rebuild_column_settings(ViewSpec& view, std::size_t n) {
  view.col_visible.assign(n, true);
  view.heat.assign(n, std::nullopt);
  view.col_order = identity(n);
  view.col_wrap.assign(n, std::nullopt);
  view.col_widths.assign(n, std::nullopt);
  view.col_agg_group.assign(n, std::nullopt);
  view.col_type.assign(n, std::nullopt);
}

void reset_column_settings(ViewSpec& view, std::size_t n) {
  const std::size_t old = view.col_visible.size();
  if (old == n) return;
  if (n < old) {
    rebuild_column_settings(view, n);
    return;
  }
  view.col_visible.resize(n, true);
  view.heat.resize(n);
  if (view.col_order.size() == old) {
    for (std::size_t c = old; c < n; ++c)
      view.col_order.push_back(c);
  } else {
    view.col_order = identity(n);
  }
  view.col_wrap.resize(n);
  view.col_widths.resize(n);
  view.col_agg_group.resize(n);
  view.col_type.resize(n);
}

namespace {

// `f` over each per-column list of the views, the same list of each at once:
// the one place that names them all.
template <class F, class... Views>
void for_each_column_list(F&& f, Views&... v) {
  f(v.col_visible...);
  f(v.heat...);
  f(v.col_order...);
  f(v.col_wrap...);
  f(v.col_widths...);
  f(v.col_agg_group...);
  f(v.col_type...);
}

bool has_column_lists(const ViewSpec& v) {
  bool any = false;
  for_each_column_list([&any](const auto& list) { any = any || !list.empty(); }, v);
  return any;
}

bool holds_lists_for(const ViewSpec& v, std::size_t n) {
  bool all = true;
  for_each_column_list([&all, n](const auto& list) { all = all && list.size() == n; }, v);
  return all;
}

}  // namespace

void adopt_column_settings(ViewSpec& view, std::size_t n, ViewSpec& fresh) {
  if (n == 0 || has_column_lists(view) || !holds_lists_for(fresh, n)) {
    reset_column_settings(view, n);
    return;
  }
  // With every list empty, reset_column_settings would build exactly these
  // defaults (identity order included).
  for_each_column_list([](auto& mine, auto& theirs) { mine.swap(theirs); }, view, fresh);
}

ViewSpec empty_view_keeping_lists(ViewSpec old) {
  ViewSpec v;
  for_each_column_list(
      [](auto& to, auto& from) {
        to = std::move(from);
        to.clear();
      },
      v, old);
  return v;
}

namespace {

// A permutation of 0 .. n-1: every column exactly once.
bool is_permutation_of(std::span<const std::size_t> order, std::size_t n) {
  if (order.size() != n) return false;
  std::vector<bool> seen(n, false);
  for (std::size_t c : order) {
    if (c >= n || seen[c]) return false;
    seen[c] = true;
  }
  return true;
}

}  // namespace

std::vector<std::size_t> visible_column_order(const ViewSpec& view, std::size_t n,
                                              std::span<const GroupKey> group_keys) {
  // Each column appears at most once and only when it exists, whatever a
  // stale rule or a hand-edited session says.
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> out;
  out.reserve(n);
  for (std::size_t c : enabled_group_columns(group_keys)) {
    if (c >= n || taken[c]) continue;
    taken[c] = true;
    out.push_back(c);
  }
  const bool own_order = is_permutation_of(view.col_order, n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t c = own_order ? view.col_order[i] : i;
    if (taken[c]) continue;
    if (c < view.col_visible.size() && !view.col_visible[c]) continue;
    taken[c] = true;
    out.push_back(c);
  }
  return out;
}

}  // namespace velmora::view

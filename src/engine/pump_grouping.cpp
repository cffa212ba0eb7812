// Grouping while a file loads: each chunk's rows join a group tree, which is
// shown as the tab's layout at most every 400 ms and once more at the end.

#include <utility>

#include "core/cancel.hpp"
#include "engine/pump.hpp"
#include "engine/pump_steps.hpp"
#include "view/rule_ops.hpp"

namespace velmora::engine {
namespace {

// The tree still stands for the view's current rules. A tree built for
// rules edited since is never shown: it would be labelled with rules it was
// not made for.
bool pending_matches_view(const TabDocument& tab) {
  const compute::PendingGroupLayout& p = *tab.pending_layout;
  return p.group_columns == view::enabled_group_columns(tab.view.group_by) &&
         view::filter_rules_equal(p.filters, view::enabled_filter_rules(tab.view.filters)) &&
         view::enabled_sort_keys(tab.view.sorts).empty();
}

// A compute that will replace the layout is asked for or running.
bool compute_coming(const TabDocument& tab) {
  return tab.grid.view_changed || tab.recompute_pending || !tab.compute_slot.empty();
}

enum class Apply { Shown, Nothing, Held };

Apply show_pending(TabDocument& tab, bool force) {
  if (!tab.layout_dirty) return Apply::Nothing;
  if (!force && tab.last_layout_apply &&
      pump::elapsed_since(tab.gui_context, *tab.last_layout_apply) < kLoadingThrottle) {
    return Apply::Nothing;
  }
  if (!tab.pending_layout) {
    tab.layout_dirty = false;
    return Apply::Nothing;
  }
  if (compute_coming(tab) || !pending_matches_view(tab)) return Apply::Held;

  const compute::PendingGroupLayout& p = *tab.pending_layout;
  auto rows = std::make_shared<compute::RowList>();
  std::vector<compute::GroupHeader> headers;
  compute::flatten_pending_group_layout(p, *rows, headers);
  tab.display_rows = std::move(rows);
  tab.group_headers = std::make_shared<const std::vector<compute::GroupHeader>>(std::move(headers));
  // Labelled with the rules the tree was built for, so the headers and the
  // applied group columns always agree.
  tab.applied_group_keys.clear();
  for (std::size_t c : p.group_columns)
    tab.applied_group_keys.push_back(view::GroupKey{c, true});
  tab.applied_sort_keys.clear();
  tab.applied_filters = p.filters;
  tab.applied_generation = tab.compute_generation;
  tab.display_changed = true;
  tab.layout_dirty = false;
  tab.last_layout_apply = tab.gui_context.now();
  return Apply::Shown;
}

}  // namespace

void apply_pending_group_layout(TabDocument& tab, bool force) {
  show_pending(tab, force);
}

namespace pump {

void group_chunk_incrementally(TabDocument& tab, const frame::Table& chunk, std::uint64_t old_rows,
                               const std::vector<std::size_t>& groups,
                               const std::vector<view::FilterRule>& filters) {
  const bool same = tab.pending_layout && tab.pending_layout->group_columns == groups &&
                    view::filter_rules_equal(tab.pending_layout->filters, filters);
  if (!same) {
    if (old_rows != 0) {
      tab.pending_layout.reset();
      tab.recompute_pending = true;
      return;
    }
    tab.columns_changed = false;
    tab.pending_layout.emplace();
    tab.pending_layout->group_columns = groups;
    tab.pending_layout->filters = filters;
  }
  if (!compute::extend_pending_group_layout(*tab.pending_layout, chunk, old_rows)) {
    tab.pending_layout.reset();
    tab.recompute_pending = true;
    return;
  }
  tab.layout_dirty = true;
}

void finish_pending_layout(TabDocument& tab) {
  const bool held = show_pending(tab, true) == Apply::Held;
  // Final: what is shown is the whole file under the current rules. A held
  // tree was not shown, so a compute must produce the order.
  const bool final = tab.pending_layout && !held && !tab.columns_changed &&
                     view::enabled_sort_keys(tab.view.sorts).empty();
  const bool had = tab.pending_layout.has_value();
  tab.pending_layout.reset();
  tab.layout_dirty = false;
  if (!had || final) return;
  tab.recompute_pending = true;
  tab.compute_generation += 1;
  raise_cancel(tab.compute_cancel);
  // The busy banner's delay is already over: the grid shows it at once.
  tab.busy_since = tab.gui_context.now() - kBusyBannerDelay;
}

}  // namespace pump
}  // namespace velmora::engine

// Grouping while a file loads: each chunk's rows join a group tree, which is
// shown as the tab's layout at most every 400 ms and once more at the end.
// The tree grows and is flattened on a worker, one step at a time: a step
// over a 10 M-row tree copies tens of MiB, which would hold a frame.

#include <utility>

#include "core/background_drop.hpp"
#include "core/cancel.hpp"
#include "engine/jobs.hpp"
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

bool can_show(const TabDocument& tab) {
  return !compute_coming(tab) && pending_matches_view(tab);
}

void show(TabDocument& tab, compute::PendingLayoutShown shown) {
  const compute::PendingGroupLayout& p = *tab.pending_layout;
  drop_in_background(std::exchange(tab.display_rows, std::move(shown.rows)));
  drop_in_background(std::exchange(
      tab.group_headers,
      std::make_shared<const std::vector<compute::GroupHeader>>(std::move(shown.headers))));
  // Labelled with the rules the tree was built for, so the headers and the
  // applied group columns always agree.
  tab.applied_group_keys.clear();
  for (std::size_t c : p.group_columns)
    tab.applied_group_keys.push_back(view::GroupKey{c, true});
  tab.applied_sort_keys.clear();
  tab.applied_filters = p.filters;
  tab.applied_generation = tab.compute_generation;
  tab.display_changed = true;
  tab.last_layout_apply = tab.gui_context.now();
}

// The tree can no longer grow into a layout: a compute makes the order.
void give_way_to_compute(TabDocument& tab) {
  pump::drop_pending_layout(tab);
  tab.recompute_pending = true;
}

// The end of a finished load's tree. `shown`: what is shown is the whole
// file under the current rules, unless a column changed meanwhile; anything
// else needs a compute.
void finish(TabDocument& tab, bool shown) {
  const bool final =
      shown && !tab.columns_changed && view::enabled_sort_keys(tab.view.sorts).empty();
  pump::drop_pending_layout(tab);
  if (final) return;
  tab.recompute_pending = true;
  tab.compute_generation += 1;
  raise_cancel(tab.compute_cancel);
  // The busy banner's delay is already over: the grid shows it at once.
  tab.busy_since = tab.gui_context.now() - kBusyBannerDelay;
}

// Takes the result of the step in flight, once it is there.
void take_step(TabDocument& tab) {
  compute::PendingGroupLayout& p = *tab.pending_layout;
  if (tab.pending_layout_slot.empty()) return;
  JobPoll<compute::PendingLayoutStep> poll = velmora::poll_job_result(tab.pending_layout_slot);
  if (poll.state == JobState::Pending) return;
  if (!poll.value || !poll.value->ok) {
    // Died (the tree may be half grown) or a chunk without a group column.
    give_way_to_compute(tab);
    return;
  }
  p.grouped_rows = poll.value->grouped_rows;
  if (!poll.value->shown) return;
  if (!can_show(tab)) return;  // held: the rows stay unshown
  show(tab, std::move(*poll.value->shown));
  // Rows queued while the step ran are not in what it showed.
  tab.layout_dirty = !p.queued.empty();
}

// Starts the next step when there are chunks to place or a layout to show.
void start_step(TabDocument& tab, bool force) {
  compute::PendingGroupLayout& p = *tab.pending_layout;
  if (!tab.pending_layout_slot.empty()) return;
  const bool due =
      tab.layout_dirty && can_show(tab) &&
      (force || !tab.last_layout_apply ||
       pump::elapsed_since(tab.gui_context, *tab.last_layout_apply) >= kLoadingThrottle);
  if (p.queued.empty() && !due) return;
  auto chunks = std::make_shared<std::vector<compute::PendingChunk>>(std::exchange(p.queued, {}));
  auto step = [tree = p.tree, groups = p.group_columns, filters = p.filters, chunks,
               due](const std::atomic<bool>& cancel) {
    return compute::grow_pending_tree(*tree, groups, filters, *chunks, due, cancel);
  };
  const TabContext& ctx = tab.gui_context;
  if (spawn_job(tab.pending_layout_slot, std::string(), step, *ctx.spawner, ctx.repaint)) return;
  // No worker: the step runs here, late but exact.
  const std::atomic<bool> go_on{false};
  std::optional<compute::PendingLayoutStep> r = step(go_on);
  if (!r || !r->ok) {
    give_way_to_compute(tab);
    return;
  }
  p.grouped_rows = r->grouped_rows;
  if (r->shown) {
    show(tab, std::move(*r->shown));
    tab.layout_dirty = false;
  }
}

}  // namespace

void apply_pending_group_layout(TabDocument& tab, bool force) {
  if (!tab.pending_layout) {
    tab.layout_dirty = false;
    return;
  }
  take_step(tab);
  if (!tab.pending_layout) return;
  compute::PendingGroupLayout& p = *tab.pending_layout;
  if (p.finishing && !can_show(tab)) {
    // Rules changed since the end: the tree cannot be the final order.
    finish(tab, false);
    return;
  }
  start_step(tab, force || p.finishing);
  if (p.finishing && tab.pending_layout_slot.empty() && p.queued.empty() && !tab.layout_dirty)
    finish(tab, true);
}

namespace pump {

void drop_pending_layout(TabDocument& tab) {
  tab.pending_layout_slot.clear();
  tab.pending_layout.reset();
  tab.layout_dirty = false;
}

void group_chunk_incrementally(TabDocument& tab, const frame::Table& chunk, std::uint64_t old_rows,
                               const std::vector<std::size_t>& groups,
                               const std::vector<view::FilterRule>& filters) {
  const bool same = tab.pending_layout && tab.pending_layout->group_columns == groups &&
                    view::filter_rules_equal(tab.pending_layout->filters, filters);
  if (!same) {
    drop_pending_layout(tab);
    if (old_rows != 0) {
      tab.recompute_pending = true;
      return;
    }
    tab.columns_changed = false;
    tab.pending_layout.emplace();
    tab.pending_layout->group_columns = groups;
    tab.pending_layout->filters = filters;
  }
  for (std::size_t c : groups) {
    if (c >= chunk.width()) {
      give_way_to_compute(tab);
      return;
    }
  }
  tab.pending_layout->queued.push_back(compute::PendingChunk{chunk, old_rows});
  tab.layout_dirty = true;
}

void finish_pending_layout(TabDocument& tab) {
  if (!tab.pending_layout) {
    tab.layout_dirty = false;
    return;
  }
  // Shown once more when its last step lands (at once without a worker).
  tab.pending_layout->finishing = true;
  apply_pending_group_layout(tab, true);
}

}  // namespace pump
}  // namespace velmora::engine

// Steps 10 to 12 of the job pump: the two jobs that compute the figures of
// the selection ("agg_fast" for the one-pass functions, "agg_sort" for the
// ones that sort, count or scan texts), and the poll of the "group_agg" jobs
// the grid starts for its group rows. Main thread only.
//
// Abandoned jobs (the selection moved, the grid dropped its request) have
// their slot emptied, which raises their cancel flag: they stop reading and
// send nothing, so rapid selection changes do not pile up busy threads.

#include <algorithm>
#include <string_view>
#include <utility>

#include "agg/agg_compute.hpp"
#include "agg/agg_jobs.hpp"
#include "core/job.hpp"
#include "engine/jobs.hpp"
#include "engine/pump_steps.hpp"
#include "engine/tab_aggregates.hpp"
#include "view/column_settings.hpp"

namespace velmora::engine {
namespace {

constexpr std::string_view kFastLabel = "agg_fast";
constexpr std::string_view kSortLabel = "agg_sort";
constexpr std::string_view kGroupLabel = "group_agg";

// Sum .. NUniq need one pass or one distinct set; the rest sort, count or scan.
bool is_one_pass(agg::AggFn f) {
  return agg::agg_fn_code(f) <= agg::agg_fn_code(agg::AggFn::NUniq);
}

std::vector<std::size_t> visible_columns(const TabDocument& tab,
                                         std::span<const view::GroupKey> group_keys) {
  return view::visible_column_order(tab.view, tab.buffer.names.size(), group_keys);
}

template <class Request, class Result, class Body>
bool spawn_agg_job(TabDocument& tab, JobSlot<Result>& slot, std::string_view label, Request req,
                   Body body) {
  req.cancel = make_cancel_flag();
  CancelFlag cancel = req.cancel;
  auto [tx, rx] = make_unbounded_channel<Result>();
  const bool started = tab.gui_context.spawner->spawn_labelled(
      label, [req = std::move(req), tx = std::move(tx), repaint = tab.gui_context.repaint,
              body]() mutable { body(std::move(req), std::move(tx), std::move(repaint)); });
  if (!started) return false;
  // Emptying the slot (a new selection, a closed tab) raises the job's flag.
  slot.arm(std::move(rx), std::move(cancel), std::string(label));
  return true;
}

// False when no thread could be started; the caller keeps the request.
bool start_selection_job(TabDocument& tab, JobSlot<agg::AggValues>& slot, std::string_view label,
                         bool one_pass) {
  const grid::CellRect& sel = *tab.grid.selection;
  agg::AggRequest req;
  req.table = buffer::clone_table_buffer(tab.buffer);
  req.visible = visible_columns(tab, tab.view.group_by);
  const agg::AggGroupChoice choice = selection_aggregates(tab, sel.c1, sel.c2);
  for (agg::AggFn f : agg::choice_fns(choice))
    if (is_one_pass(f) == one_pass) req.functions.push_back(f);
  req.display_rows = tab.display_rows;
  req.rect = agg::AggRect{sel.r1, sel.c1, sel.r2, sel.c2};
  return spawn_agg_job(tab, slot, label, std::move(req), &agg::aggregate_job);
}

void run_selection_job(TabDocument& tab, JobSlot<agg::AggValues>& slot,
                       std::optional<agg::AggValues>& results, bool& wanted, std::string_view label,
                       bool one_pass) {
  if (std::optional<agg::AggValues> r = poll_job_result(slot, label)) results = std::move(*r);
  if (!wanted || !slot.empty()) return;
  if (!tab.grid.selection) {
    wanted = false;
    return;
  }
  // Started even when no function is left: the result is then an empty list.
  wanted = !start_selection_job(tab, slot, label, one_pass);
}

SelectionBasis current_basis(const TabDocument& tab, const grid::CellRect& sel) {
  SelectionBasis b;
  b.data_version = tab.data_version;
  b.visible = visible_columns(tab, tab.view.group_by);
  const agg::AggGroupChoice choice =
      agg::choice_for_visible_range(tab.view.col_agg_group, b.visible, sel.c1, sel.c2, tab.buffer);
  for (agg::AggFn f : agg::choice_fns(choice))
    (is_one_pass(f) ? b.one_pass : b.sorting).push_back(f);
  return b;
}

void compare_selection(TabDocument& tab, bool applied_frame) {
  grid::GridState& grid = tab.grid;
  const bool order_moved = std::exchange(grid.column_order_changed, false);
  const bool choice_changed = std::exchange(grid.aggregates_changed, false);
  SelectionBasis basis = grid.selection ? current_basis(tab, *grid.selection) : SelectionBasis{};
  if (grid.selection == tab.selection_snapshot) {
    if (grid.selection) {
      const bool refresh = applied_frame || choice_changed || order_moved || basis != tab.agg_basis;
      tab.agg_fast_wanted |= refresh;
      tab.agg_sort_wanted |= refresh;
      // Figures of other functions would be read under these slots' labels.
      if (basis.one_pass != tab.agg_basis.one_pass) {
        tab.agg_fast_results.reset();
        tab.agg_fast_slot.clear();
      }
      if (basis.sorting != tab.agg_basis.sorting) {
        tab.agg_sort_results.reset();
        tab.agg_sort_slot.clear();
      }
    }
    tab.agg_basis = std::move(basis);
    return;
  }
  tab.selection_snapshot = grid.selection;
  tab.agg_basis = std::move(basis);
  tab.agg_fast_results.reset();
  tab.agg_sort_results.reset();
  tab.agg_fast_slot.clear();  // the old jobs' figures are never read
  tab.agg_sort_slot.clear();
  tab.agg_fast_wanted = tab.agg_sort_wanted = grid.selection.has_value();
}

void poll_group_aggregates(TabDocument& tab) {
  JobPoll<agg::GroupAggResult> poll = velmora::poll_job_result(tab.group_agg_slot);
  if (poll.state == JobState::Ready) {
    if (poll.value->generation == tab.compute_generation) {
      tab.group_agg_results = std::move(poll.value->groups);
    } else {
      tab.group_agg_key.reset();  // made for an older layout: the grid asks again
    }
  } else if (poll.state == JobState::Died) {
    report_dead_worker(std::string(kGroupLabel));
    tab.group_agg_key.reset();
  }
}

void stamp(std::optional<Instant>& since, bool busy, const TabContext& context) {
  if (!busy) {
    since.reset();
  } else if (!since) {
    since = context.now();
  }
}

}  // namespace

agg::AggGroupChoice selection_aggregates(const TabDocument& tab, std::uint64_t c1,
                                         std::uint64_t c2) {
  const std::vector<std::size_t> visible = visible_columns(tab, tab.view.group_by);
  return agg::choice_for_visible_range(tab.view.col_agg_group, visible, c1, c2, tab.buffer);
}

void request_group_aggregates(TabDocument& tab) {
  std::vector<std::size_t> columns;
  if (const std::optional<grid::CellRect>& sel = tab.grid.selection) {
    // The columns as the grid shows them: under the layout's own group-by.
    const std::vector<std::size_t> shown = visible_columns(tab, tab.applied_group_keys);
    if (!shown.empty()) {
      const std::size_t last = shown.size() - 1;
      const std::size_t lo = std::min<std::uint64_t>(std::min(sel->c1, sel->c2), last);
      const std::size_t hi = std::min<std::uint64_t>(std::max(sel->c1, sel->c2), last);
      columns.assign(shown.begin() + static_cast<std::ptrdiff_t>(lo),
                     shown.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
    }
  }
  if (tab.visible_groups.empty() || columns.empty()) {
    tab.group_agg_key.reset();
    tab.group_agg_results.reset();
    tab.group_agg_slot.clear();
    return;
  }
  if (!tab.group_agg_slot.empty()) return;
  agg::GroupAggKey key{tab.visible_groups, columns, tab.compute_generation};
  if (tab.group_agg_key == key) return;

  agg::GroupAggRequest req;
  req.groups = tab.visible_groups;
  req.columns = std::move(columns);
  req.visible = visible_columns(tab, tab.view.group_by);
  req.col_agg_group = tab.view.col_agg_group;
  req.table = buffer::clone_table_buffer(tab.buffer);
  req.display_rows = tab.display_rows;
  req.generation = tab.compute_generation;
  if (spawn_agg_job(tab, tab.group_agg_slot, kGroupLabel, std::move(req), &agg::group_agg_job)) {
    tab.group_agg_key = std::move(key);
  } else {
    tab.group_agg_key.reset();
  }
}

namespace pump {

void run_aggregate_steps(TabDocument& tab, bool applied_frame) {
  // 10, 11.
  compare_selection(tab, applied_frame);
  run_selection_job(tab, tab.agg_fast_slot, tab.agg_fast_results, tab.agg_fast_wanted, kFastLabel,
                    true);
  run_selection_job(tab, tab.agg_sort_slot, tab.agg_sort_results, tab.agg_sort_wanted, kSortLabel,
                    false);
  // 12.
  poll_group_aggregates(tab);
  stamp(tab.group_agg_busy_since, !tab.group_agg_slot.empty(), tab.gui_context);
  stamp(tab.agg_busy_since,
        tab.agg_fast_wanted || tab.agg_sort_wanted || !tab.agg_fast_slot.empty() ||
            !tab.agg_sort_slot.empty(),
        tab.gui_context);
  if (applied_frame) tab.heights_wanted = true;
}

}  // namespace pump
}  // namespace velmora::engine

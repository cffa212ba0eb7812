// Steps 8 and 9 of the job pump: handing view-rule edits to the compute
// job, applying its results by generation, starting the next one, and
// keeping the grouped layout and the busy stamp up to date.
//
// The grouped layout follows the shown headers and the collapsed set. A
// compute result brings the layout of its headers with it; a collapse change
// on a long header list is laid out by a "layout" job on the shared headers
// while the grid keeps the old layout, which still matches the headers.

#include <utility>

#include "compute/compute_worker.hpp"
#include "compute/grouped_layout.hpp"
#include "core/background_drop.hpp"
#include "core/cancel.hpp"
#include "engine/jobs.hpp"
#include "engine/pump.hpp"
#include "engine/pump_steps.hpp"
#include "view/rule_ops.hpp"

namespace velmora::engine::pump {
namespace {

constexpr std::string_view kComputeLabel = "compute";

bool same_sort_keys(const std::vector<view::SortKey>& a, const std::vector<view::SortKey>& b) {
  return a == b;  // column, direction and enabled flag, position by position
}

// What the grouped layout still needs after this frame's changes.
enum class LayoutNeed { None, Collapsed, Headers };

void replace_layout(TabDocument& tab, compute::GroupedLayout layout) {
  drop_in_background(std::exchange(tab.grouped_layout, std::move(layout)));
}

LayoutNeed apply_result(TabDocument& tab, compute::ComputeResult result) {
  // The old order and headers can be tens of megabytes: freed off this thread.
  drop_in_background(std::exchange(tab.display_rows, std::move(result.rows)));
  drop_in_background(std::exchange(
      tab.group_headers,
      std::make_shared<const std::vector<compute::GroupHeader>>(std::move(result.headers))));
  // A layout job in flight was made for the old headers.
  tab.layout_generation += 1;
  tab.layout_slot.clear();
  LayoutNeed need = LayoutNeed::Headers;
  if (result.layout) {
    // It matches the new headers even when the collapsed set moved on since.
    replace_layout(tab, std::move(*result.layout));
    need = result.layout_collapsed == tab.view.collapsed ? LayoutNeed::None : LayoutNeed::Collapsed;
  }
  tab.applied_group_keys = std::move(result.layout_group_by);
  tab.applied_sort_keys = std::move(result.layout_sorts);
  tab.applied_filters = std::move(result.layout_filters);
  tab.applied_generation = result.generation;
  if (result.order_cache) tab.order_cache = std::move(*result.order_cache);
  tab.grid.hovered_row.reset();
  // Rows that arrived while a rule-free order was computed: no later compute
  // is coming for them, and the order is the identity, so it just grows.
  const view::ViewSpec& v = tab.view;
  if (v.sorts.empty() && v.filters.empty() && v.group_by.empty() && tab.group_headers->empty() &&
      view::enabled_sort_keys(tab.applied_sort_keys).empty() &&
      view::enabled_filter_rules(tab.applied_filters).empty() &&
      tab.display_rows->size() < tab.buffer.row_count()) {
    extend_display_rows(tab);
  }
  return need;
}

// True when display_rows is 0, 1, ..., rows - 1: the shown layout has no
// enabled sort, filter or group, and the table no longer grows (while rows
// may still come, the pump extends that list in place as long as nothing
// shares it).
bool shows_whole_table_in_file_order(const TabDocument& tab) {
  const bool ended = is_done(tab.load_status) || is_failed(tab.load_status);
  return ended && tab.display_rows && tab.display_rows->size() == tab.buffer.row_count() &&
         tab.group_headers->empty() && view::enabled_sort_keys(tab.applied_sort_keys).empty() &&
         view::enabled_filter_rules(tab.applied_filters).empty() &&
         view::enabled_group_columns(tab.applied_group_keys).empty();
}

}  // namespace

compute::ComputeRequest build_compute_request(TabDocument& tab) {
  const view::ViewSpec& v = tab.view;
  compute::ComputeRequest req;
  req.table = buffer::clone_table_buffer(tab.buffer);
  req.filters = view::enabled_filter_rules(v.filters);
  req.sorts = view::enabled_sort_keys(v.sorts);
  req.group_columns = view::enabled_group_columns(v.group_by);
  req.layout_group_by = v.group_by;
  req.layout_sorts = v.sorts;
  req.layout_filters = view::clone_filter_rules(v.filters);
  req.collapsed = v.collapsed;
  req.generation = tab.compute_generation;
  req.cancel = make_cancel_flag();
  tab.compute_cancel = req.cancel;
  req.row_count = tab.buffer.row_count();
  req.data_version = tab.data_version;

  if (!req.group_columns.empty() && req.sorts.empty() && req.filters.empty() &&
      shows_whole_table_in_file_order(tab)) {
    // The order a grouping without sorts and filters starts from is the one
    // on screen: shared instead of built again, that is tens of megabytes
    // less fresh memory (and its page faults) for every first grouping of a
    // loaded file. (A request that does not group would copy it instead.)
    compute::OrderCache old = std::exchange(
        tab.order_cache,
        compute::OrderCache{tab.display_rows, {}, {}, req.row_count, req.data_version});
    drop_in_background(std::move(old.order));
  }
  const compute::OrderCache& cache = tab.order_cache;
  if (cache.row_count == req.row_count && cache.data_version == req.data_version &&
      same_sort_keys(cache.sorts, req.sorts) &&
      view::filter_rules_equal(cache.filters, req.filters)) {
    req.cached_order = cache.order;
  } else if (cache.row_count != req.row_count || cache.data_version != req.data_version) {
    // Both only grow while a tab lives, so this order is never reused; let
    // go of it before the job builds the next one of the table's height.
    tab.order_cache = compute::OrderCache{};
  }
  if (req.cached_order) {
    // Reuse the shown layout when group-by levels were only appended.
    const std::vector<std::size_t> shown = view::enabled_group_columns(tab.applied_group_keys);
    if (!shown.empty() && req.group_columns.size() > shown.size() &&
        std::equal(shown.begin(), shown.end(), req.group_columns.begin())) {
      req.prefix = clone_column_handle(tab.display_rows, tab.group_headers, shown);
    }
  }
  return req;
}

namespace {

// False when no thread could be started; the request then stays pending.
bool start_compute(TabDocument& tab) {
  compute::ComputeRequest req = build_compute_request(tab);
  auto [tx, rx] = make_unbounded_channel<compute::ComputeResult>();
  CancelFlag cancel = req.cancel;
  const bool started = tab.gui_context.spawner->spawn_labelled(
      kComputeLabel,
      [req = std::move(req), tx = std::move(tx), repaint = tab.gui_context.repaint]() mutable {
        compute::compute_worker_main(std::move(req), std::move(tx), std::move(repaint));
      });
  if (!started) {
    tab.compute_cancel.reset();
    return false;
  }
  // Emptying the slot (closing the tab) raises the job's flag too.
  tab.compute_slot.arm(std::move(rx), std::move(cancel), std::string(kComputeLabel));
  return true;
}

void maybe_start_compute(TabDocument& tab) {
  if (!tab.recompute_pending || !tab.compute_slot.empty()) return;
  if (is_loading(tab.load_status)) {
    if (tab.last_compute_start &&
        elapsed_since(tab.gui_context, *tab.last_compute_start) < kLoadingThrottle) {
      return;
    }
    tab.last_compute_start = tab.gui_context.now();
  }
  // Never copy a table that is about to be replaced.
  if (!tab.rechunk_slot.empty()) return;
  tab.recompute_pending = false;
  if (!start_compute(tab)) tab.recompute_pending = true;
}

// Takes the layout job's answer when nothing changed since it was started.
void take_layout_result(TabDocument& tab) {
  std::optional<LayoutJobResult> r = poll_job_result(tab.layout_slot, "");
  if (r && r->generation == tab.layout_generation) replace_layout(tab, std::move(r->layout));
}

// Lays out the shown headers for the view's collapsed set on a worker.
// False when no thread could be started.
bool start_layout_job(TabDocument& tab) {
  const TabContext& ctx = tab.gui_context;
  return spawn_job(
      tab.layout_slot, std::string(),
      [headers = tab.group_headers, collapsed = tab.view.collapsed,
       generation = tab.layout_generation](
          const std::atomic<bool>& cancel) -> std::optional<LayoutJobResult> {
        LayoutJobResult r{compute::build_grouped_layout(*headers, collapsed, &cancel), generation};
        if (cancel.load(std::memory_order_relaxed)) return std::nullopt;
        return r;
      },
      *ctx.spawner, ctx.repaint);
}

// `need` comes from a result applied in this frame. Headers shown without a
// layout (the loading tree, a cancelled job's result) are laid out here; so
// is a collapse change on a short header list, where a job would only add a
// frame of delay.
void refresh_grouped_layout(TabDocument& tab, LayoutNeed need) {
  take_layout_result(tab);
  if (tab.display_changed) need = LayoutNeed::Headers;
  if (tab.grid.layout_changed && need == LayoutNeed::None) need = LayoutNeed::Collapsed;
  tab.display_changed = false;
  tab.grid.layout_changed = false;
  if (need == LayoutNeed::None) return;
  tab.layout_generation += 1;
  tab.layout_slot.clear();
  const compute::SharedHeaders& headers = tab.group_headers;
  if (view::enabled_group_columns(tab.applied_group_keys).empty() || headers->empty()) {
    replace_layout(tab, compute::GroupedLayout{});
    return;
  }
  if (need == LayoutNeed::Collapsed && headers->size() >= kInlineLayoutHeaders &&
      start_layout_job(tab)) {
    return;
  }
  replace_layout(tab, compute::build_grouped_layout(*headers, tab.view.collapsed));
}

void update_busy_since(TabDocument& tab) {
  if (tab.recompute_pending || !tab.compute_slot.empty()) {
    if (tab.busy_since) return;
    tab.busy_since = tab.gui_context.now();
    // The banner is due then even when nothing else moves: a still pointer
    // and a running job ask for no frame on their own.
    tab.gui_context.repaint.request_repaint_after(kBusyBannerDelay);
  } else {
    tab.busy_since.reset();
  }
}

}  // namespace

void hand_off_view_change(TabDocument& tab) {
  if (!tab.grid.view_changed) return;
  tab.grid.view_changed = false;
  tab.recompute_pending = true;
  tab.compute_generation += 1;
  raise_cancel(tab.compute_cancel);
}

bool run_compute_step(TabDocument& tab) {
  bool applied = false;
  LayoutNeed need = LayoutNeed::None;
  if (std::optional<compute::ComputeResult> r = poll_job_result(tab.compute_slot, kComputeLabel)) {
    if (r->generation == tab.compute_generation) {
      need = apply_result(tab, std::move(*r));
      applied = true;
    }
  }
  if (tab.compute_slot.empty()) tab.compute_cancel.reset();
  maybe_start_compute(tab);
  refresh_grouped_layout(tab, need);
  update_busy_since(tab);
  return applied;
}

}  // namespace velmora::engine::pump

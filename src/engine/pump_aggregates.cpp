// Steps 10 to 12 of the job pump: the two jobs that compute the figures of
// the selection ("agg_fast" for the one-pass functions, "agg_sort" for the
// ones that sort, count or scan texts), and the poll of the "group_agg" jobs
// the grid starts for its group rows. Main thread only.
//
// Abandoned jobs (the selection moved, the grid dropped its request) have
// their slot emptied, which raises their cancel flag: they stop reading and
// send nothing, so rapid selection changes do not pile up busy threads.

#include <algorithm>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "agg/agg_compute.hpp"
#include "agg/agg_jobs.hpp"
#include "core/background_drop.hpp"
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
  const bool own = group_keys.data() == tab.view.group_by.data();
  return (own ? tab.layout_cache.own_order : tab.layout_cache.shown_order)
      .get(tab.view, tab.buffer.names.size(), group_keys);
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
                         bool one_pass, std::optional<SelectionTable>& snapshot) {
  const grid::CellRect& sel = *tab.grid.selection;
  if (!snapshot) snapshot = selection_table(tab, sel);
  agg::AggRequest req;
  req.table = snapshot->table;
  req.visible = snapshot->visible;
  for (agg::AggFn f : tab.agg_basis.one_pass)
    if (one_pass) req.functions.push_back(f);
  for (agg::AggFn f : tab.agg_basis.sorting)
    if (!one_pass) req.functions.push_back(f);
  req.display_rows = tab.display_rows;
  req.rect = snapshot->rect;
  return spawn_agg_job(tab, slot, label, std::move(req), &agg::aggregate_job);
}

void run_selection_job(TabDocument& tab, JobSlot<agg::AggValues>& slot,
                       std::optional<agg::AggValues>& results, bool& wanted, std::string_view label,
                       bool one_pass, std::optional<SelectionTable>& snapshot) {
  if (std::optional<agg::AggValues> r = poll_job_result(slot, label)) results = std::move(*r);
  if (!wanted || !slot.empty()) return;
  if (!tab.grid.selection) {
    wanted = false;
    return;
  }
  // Started even when no function is left: the result is then an empty list.
  wanted = !start_selection_job(tab, slot, label, one_pass, snapshot);
}

// The data columns at positions c1..c2 (either order) of `visible`, clamped
// to the visible columns as the jobs clamp them.
void take_columns(SelectionBasis& b, std::span<const std::size_t> visible, std::uint64_t c1,
                  std::uint64_t c2) {
  const std::uint64_t hi = std::max(c1, c2);
  b.past_end = hi >= visible.size();
  b.columns.clear();
  if (visible.empty()) return;
  const std::uint64_t last = visible.size() - 1;
  const std::uint64_t lo = std::min<std::uint64_t>(std::min(c1, c2), last);
  b.columns.assign(visible.begin() + static_cast<std::ptrdiff_t>(lo),
                   visible.begin() + static_cast<std::ptrdiff_t>(std::min(hi, last)) + 1);
}

// Whether `b`'s choice was read from what the tab holds now for positions
// c1..c2; compares the selected columns in place.
bool choice_inputs_hold(const SelectionBasis& b, const TabDocument& tab,
                        std::span<const std::size_t> visible, std::uint64_t c1, std::uint64_t c2) {
  if (b.data_version != tab.data_version || b.generation != tab.compute_generation ||
      b.choice_list != tab.view.col_agg_group.data() ||
      b.choice_count != tab.view.col_agg_group.size()) {
    return false;
  }
  const std::uint64_t hi = std::max(c1, c2);
  if (b.past_end != (hi >= visible.size())) return false;
  if (visible.empty()) return b.columns.empty();
  const std::uint64_t last = visible.size() - 1;
  const std::uint64_t lo = std::min<std::uint64_t>(std::min(c1, c2), last);
  const auto first = visible.begin() + static_cast<std::ptrdiff_t>(lo);
  const auto end = visible.begin() + static_cast<std::ptrdiff_t>(std::min(hi, last)) + 1;
  return std::equal(first, end, b.columns.begin(), b.columns.end());
}

void set_choice(SelectionBasis& b, agg::AggGroupChoice choice) {
  b.choice = std::move(choice);
  b.one_pass.clear();
  b.sorting.clear();
  for (agg::AggFn f : agg::choice_fns(b.choice))
    (is_one_pass(f) ? b.one_pass : b.sorting).push_back(f);
}

// Every frame with a selection: the choice is read again only when the
// selected columns, their types or the per-column choices may have changed
// (`choice_changed`: the status bar or the columns menu picked another set).
SelectionBasis current_basis(const TabDocument& tab, const grid::CellRect& sel,
                             const SelectionBasis& previous, bool choice_changed) {
  const auto& visible = visible_columns(tab, tab.view.group_by);
  // Every field of a basis whose inputs hold is what a new one would get.
  if (!choice_changed && choice_inputs_hold(previous, tab, visible, sel.c1, sel.c2))
    return previous;
  SelectionBasis b;
  b.data_version = tab.data_version;
  b.generation = tab.compute_generation;
  b.choice_list = tab.view.col_agg_group.data();
  b.choice_count = tab.view.col_agg_group.size();
  take_columns(b, visible, sel.c1, sel.c2);
  set_choice(b, b.past_end
                    ? agg::AggGroupChoice::preset(agg::AggGroup::General)
                    : agg::choice_for_columns(tab.view.col_agg_group, b.columns, tab.buffer));
  return b;
}

void compare_selection(TabDocument& tab, bool applied_frame) {
  grid::GridState& grid = tab.grid;
  const bool order_moved = std::exchange(grid.column_order_changed, false);
  const bool choice_changed = std::exchange(grid.aggregates_changed, false);
  SelectionBasis basis = grid.selection
                             ? current_basis(tab, *grid.selection, tab.agg_basis, choice_changed)
                             : SelectionBasis{};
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

// The group rows ask again whenever the shown groups change, on every scroll
// step of a grouped table: one snapshot serves them while it still holds the
// tab's chunks, instead of a copy of every column per request.
agg::SharedTable group_agg_table(TabDocument& tab) {
  if (!tab.group_agg_table || !buffer::shares_all_chunks(*tab.group_agg_table, tab.buffer)) {
    if (tab.group_agg_table) drop_in_background(std::exchange(tab.group_agg_table, nullptr));
    tab.group_agg_table =
        std::make_shared<const buffer::TableBuffer>(buffer::clone_table_buffer(tab.buffer));
  }
  return tab.group_agg_table;
}

void poll_group_aggregates(TabDocument& tab) {
  JobPoll<agg::GroupAggResult> poll = velmora::poll_job_result(tab.group_agg_slot);
  if (poll.state == JobState::Ready) {
    // Figures read before a conversion replaced the table are of the old
    // column; figures of a set switched away from meanwhile are not shown.
    const agg::GroupAggKey* key = tab.group_agg_key ? &*tab.group_agg_key : nullptr;
    const bool same_data =
        key && key->data_version == tab.data_version &&
        key->choices == agg::column_choices(tab.view.col_agg_group, key->columns);
    if (poll.value->generation == tab.compute_generation && same_data) {
      tab.group_agg_results = std::move(poll.value->groups);
    } else {
      tab.group_agg_key.reset();  // made for an older layout or data: the grid asks again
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
    // The waiting state is due then even under a still pointer, which asks
    // for no frame of its own.
    context.repaint.request_repaint_after(kAggWaitShownDelay);
  }
}

}  // namespace

SelectionTable selection_table(const TabDocument& tab, const grid::CellRect& sel) {
  SelectionTable out;
  out.rect = agg::AggRect{sel.r1, 0, sel.r2, 0};
  const auto& order = visible_columns(tab, tab.view.group_by);
  // The jobs read the columns and their names; the ranges stay behind.
  auto sub = std::make_shared<buffer::TableBuffer>();
  if (tab.buffer.frame && !order.empty()) {
    const frame::Table& f = *tab.buffer.frame;
    const std::uint64_t last = order.size() - 1;
    const std::uint64_t lo = std::min<std::uint64_t>(std::min(sel.c1, sel.c2), last);
    const std::uint64_t hi = std::min<std::uint64_t>(std::max(sel.c1, sel.c2), last);
    std::vector<frame::Column> columns;
    columns.reserve(hi - lo + 1);
    std::vector<std::string> names;
    names.reserve(hi - lo + 1);
    for (std::uint64_t p = lo; p <= hi; ++p) {
      const std::size_t c = order[p];
      if (c >= f.width()) continue;
      columns.push_back(f.column(c));  // shares the chunks
      names.push_back(f.names()[c]);
    }
    if (!columns.empty()) {
      Result<frame::Table> t = frame::Table::make(std::move(names), std::move(columns));
      if (t) {
        sub->frame = std::move(*t);
        sub->names = buffer::SharedList<std::string>(sub->frame->shared_names());
      }
    }
  }
  for (std::size_t i = 0; i < sub->names.size(); ++i)
    out.visible.push_back(i);
  if (!out.visible.empty()) out.rect.c2 = out.visible.size() - 1;
  out.table = std::move(sub);
  return out;
}

agg::AggGroupChoice selection_aggregates(const TabDocument& tab, std::uint64_t c1,
                                         std::uint64_t c2) {
  const auto& visible = visible_columns(tab, tab.view.group_by);
  // The status bar asks several times a frame: the pump's basis answers
  // unless a choice or the column order changed since it was made.
  if (!tab.grid.aggregates_changed && !tab.grid.column_order_changed &&
      choice_inputs_hold(tab.agg_basis, tab, visible, c1, c2)) {
    return tab.agg_basis.choice;
  }
  return agg::choice_for_visible_range(tab.view.col_agg_group, visible, c1, c2, tab.buffer);
}

void request_group_aggregates(TabDocument& tab) {
  std::vector<std::size_t> columns;
  // Asked every frame: an ungrouped table needs no look at the column order.
  const std::optional<grid::CellRect>& sel = tab.grid.selection;
  if (sel && !tab.visible_groups.empty()) {
    // The columns as the grid shows them: under the layout's own group-by.
    const auto& shown = visible_columns(tab, tab.applied_group_keys);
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
    if (tab.group_agg_table) drop_in_background(std::exchange(tab.group_agg_table, nullptr));
    return;
  }
  std::vector<std::optional<agg::AggGroupChoice>> choices =
      agg::column_choices(tab.view.col_agg_group, columns);
  if (!tab.group_agg_slot.empty()) {
    // A job reading the table from before a conversion, or computing the
    // figures of another set, is of no use any more.
    if (!tab.group_agg_key || (tab.group_agg_key->data_version == tab.data_version &&
                               tab.group_agg_key->choices == choices))
      return;
    tab.group_agg_slot.clear();
  }
  agg::GroupAggKey key{tab.visible_groups, columns, tab.compute_generation, tab.data_version,
                       std::move(choices)};
  if (tab.group_agg_key == key) return;

  agg::GroupAggRequest req;
  req.groups = tab.visible_groups;
  req.columns = std::move(columns);
  req.visible = visible_columns(tab, tab.view.group_by);
  req.col_agg_group = tab.view.col_agg_group;
  req.table = group_agg_table(tab);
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
  std::optional<SelectionTable> snapshot;  // made once for both jobs
  run_selection_job(tab, tab.agg_fast_slot, tab.agg_fast_results, tab.agg_fast_wanted, kFastLabel,
                    true, snapshot);
  run_selection_job(tab, tab.agg_sort_slot, tab.agg_sort_results, tab.agg_sort_wanted, kSortLabel,
                    false, snapshot);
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

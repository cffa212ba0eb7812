/*
 * Turns a tab's state into what its pane shows, and the user's answers back into changes of that
 * state. The banner, placeholder and table-input functions take the tab as const and get the time
 * as an argument, so they keep nothing between frames. The others write to the tab: a parse
 * decision moves the load link and load status, and a row picked in the ragged notice becomes a
 * selection plus a scroll request left in the grid state. The pane's closing step relies on the
 * viewport the table reported, so it must come after the table.
 */
#include "grid_pane/pane_logic.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "engine/tab_aggregates.hpp"
#include "engine/tab_load_link.hpp"
#include "view/column_settings.hpp"
#include "view/rule_ops.hpp"

namespace velmora::grid {
namespace {

constexpr std::string_view kGrouping = "Grouping…";
constexpr std::string_view kSorting = "Sorting…";
constexpr std::string_view kFiltering = "Filtering…";

bool elapsed_at_least(Instant since, Instant now, Nanos d) {
  // A `since` later than `now` counts as not elapsed, so the difference is never taken backwards.
  return now >= since && now - since >= d;
}

bool any_enabled(const auto& keys) {
  return std::any_of(keys.begin(), keys.end(), [](const auto& k) { return k.enabled; });
}

}  // namespace

ReshapeKind reshape_kind(const engine::TabDocument& tab) {
  if (tab.applied_generation == tab.compute_generation) return ReshapeKind::Current;
  const auto& requested = tab.view.group_by;
  const auto& applied = tab.applied_group_keys;
  // The strict size test comes first because std::equal reads as many requested keys as there are
  // applied ones. Applied [A] with requested [A, B] is an extension; [B, A], or an unchanged [A],
  // falls through to Other.
  if (requested.size() > applied.size() &&
      std::equal(applied.begin(), applied.end(), requested.begin())) {
    return ReshapeKind::GroupingExtended;
  }
  return ReshapeKind::Other;
}

std::optional<std::string> reshape_banner_label(const engine::TabDocument& tab, Instant now) {
  // `finishing` keeps the row count on show after the load status has left loading, until the
  // pending layout is done. This case skips the delay below.
  if (tab.pending_layout &&
      (engine::is_loading(tab.load_status) || tab.pending_layout->finishing)) {
    return fmt::format("Grouping… {} of {} rows", tab.pending_layout->grouped_rows,
                       tab.buffer.row_count());
  }
  if (!tab.busy_since || !elapsed_at_least(*tab.busy_since, now, engine::kBusyBannerDelay)) {
    return std::nullopt;
  }
  const view::ViewSpec& v = tab.view;
  if (v.group_by != tab.applied_group_keys) return std::string(kGrouping);
  if (v.sorts != tab.applied_sort_keys) return std::string(kSorting);
  if (!view::filter_rules_equal(v.filters, tab.applied_filters)) return std::string(kFiltering);
  // Here the requested rules equal the applied ones, so the label comes from the rules in use.
  // Only enabled rules count; with none enabled there is no banner, however long the tab has been
  // busy.
  if (any_enabled(v.group_by)) return std::string(kGrouping);
  if (any_enabled(v.sorts)) return std::string(kSorting);
  if (any_enabled(v.filters)) return std::string(kFiltering);
  return std::nullopt;
}

std::optional<DiskBanner> disk_banner(const engine::TabDocument& tab) {
  // A failed reload hides the watch banner for as long as it is set.
  if (tab.reload_failure) {
    return DiskBanner{fmt::format("Could not reload \"{}\": {} — keeping it in memory.", tab.title,
                                  *tab.reload_failure),
                      true, 15};
  }
  switch (tab.watch_banner) {
    case WatchBanner::Changed:
      return DiskBanner{fmt::format("\"{}\" changed on disk.", tab.title), true, 14};
    case WatchBanner::Deleted:
      return DiskBanner{fmt::format("\"{}\" was deleted — keeping it in memory.", tab.title), false,
                        15};
    case WatchBanner::None:
      break;
  }
  return std::nullopt;
}

std::optional<Placeholder> load_placeholder(const engine::TabDocument& tab) {
  // Rows already read win over the status: a load that failed or paused partway still shows its
  // table.
  if (tab.buffer.has_data()) return std::nullopt;
  return std::visit(
      [](const auto& s) -> Placeholder {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, engine::load_status::Loading>) {
          return {PlaceholderKind::Spinner, {}, std::nullopt};
        } else if constexpr (std::is_same_v<S, engine::load_status::ParseError>) {
          return {PlaceholderKind::Paused, "Load paused — waiting for your decision.", 14};
        } else if constexpr (std::is_same_v<S, engine::load_status::Done>) {
          return {PlaceholderKind::NoData, "No data.", std::nullopt};
        } else {
          // Catches every remaining status, so each of those must have a `text` member; a new
          // status without one will not compile.
          return {PlaceholderKind::Failed, fmt::format("Failed to load: {}", s.text), 15};
        }
      },
      tab.load_status);
}

PaneTableInputs pane_table_inputs(const engine::TabDocument& tab, Instant now) {
  PaneTableInputs in;
  in.loading = engine::is_loading(tab.load_status);
  in.reshape = reshape_kind(tab);
  if (const auto& scan = tab.latest_width_sample) {
    in.width_scan_len = scan->samples.size();
    // Both must match: a scan of 1000 rows is withheld once the buffer holds 1200, though its
    // length was already passed on. The span borrows the tab's sample and must not outlive it.
    if (scan->row_count == tab.buffer.row_count() && scan->data_version == tab.data_version)
      in.width_scan = std::span<const WidthSample>(scan->samples);
  }
  if (tab.converting_column) {
    in.busy_column = tab.converting_column;
  } else if (!tab.pending_conversions.empty()) {
    in.busy_column = tab.pending_conversions.front().column;
  }
  in.aggregates_pending = tab.group_agg_busy_since &&
                          elapsed_at_least(*tab.group_agg_busy_since, now, kAggregatesPendingDelay);
  return in;
}

void finish_pane_frame(engine::TabDocument& tab) {
  // The row a restore puts at the top, so saving and restoring name one row.
  if (const auto& vp = tab.table_viewport) tab.first_visible_row = vp->shown_top_row();
  engine::request_group_aggregates(tab);
}

std::optional<engine::ParseDecision> resolve_parse_dialog(
    std::optional<engine::ParseDecision> chosen, bool close_requested) {
  // Close wins even over a Retry or Ignore chosen in the same frame. Without it, an empty choice
  // stays empty, meaning no decision yet.
  if (close_requested) return engine::ParseDecision::Cancel;
  return chosen;
}

std::uint64_t rows_loaded(const engine::TabDocument& tab) {
  return tab.buffer.row_count();
}

void apply_parse_decision(engine::TabDocument& tab, engine::ParseDecision decision) {
  tab.gui_context.repaint.request_repaint();
  if (!tab.load_link) return;
  if (decision == engine::ParseDecision::Cancel) {
    // Never a plain join here: a worker stuck in a read, or blocked on a
    // full message channel this thread no longer drains, would freeze the
    // window. The stop closes the channels and hands the worker to the reaper.
    std::optional<engine::LoadLink> link = std::exchange(tab.load_link, std::nullopt);
    // The link has already been moved out of the tab, so a further decision finds none and returns
    // early.
    engine::stop_load_link(*link);
    link.reset();
    tab.load_status = engine::load_status::Failed{"load cancelled"};
    return;
  }
  // The decision channel is unbounded; a closed one (the worker ended) is ignored.
  (void)tab.load_link->decisions.try_send(decision);
  if (decision == engine::ParseDecision::Ignore) tab.lossy = true;
  tab.load_status = engine::load_status::Loading{};
}

bool ragged_notice_shown(const engine::TabDocument& tab) {
  return tab.grid.ragged_notice_pending && !tab.ragged_rows.empty();
}

void choose_ragged_row(engine::TabDocument& tab, std::uint64_t row_number) {
  GridState& g = tab.grid;
  g.ragged_notice_pending = false;
  // Row 0 has to stop here, since subtracting 1 from an unsigned 0 would wrap to a huge row
  // number.
  if (row_number == 0 || !tab.display_rows) return;
  const std::uint64_t data_row = row_number - 1;
  const compute::RowList& rows = *tab.display_rows;
  // Display order need not be ascending, so this is a linear scan. With display rows {7, 4, 9},
  // "row 5" looks for data row 4 and gives j = 1.
  const auto it =
      std::find_if(rows.begin(), rows.end(), [&](std::uint32_t r) { return r == data_row; });
  if (it == rows.end()) return;
  const auto j = static_cast<std::uint32_t>(it - rows.begin());
  engine::expand_groups_containing_row(tab, j);
  const std::size_t k =
      tab.layout_cache.own_order.get(tab.view, tab.buffer.names.size(), tab.view.group_by).size();
  // With no visible columns k - 1 would wrap, so the selection is left alone and only the scroll
  // is requested. For j = 1 and k = 3 the selection is {1, 0, 1, 2}, both corners inclusive.
  if (k > 0) {
    g.selection_kind = SelectionKind::Rows;
    g.cursor = CellPos{j, 0};
    g.selection = CellRect{j, 0, j, k - 1};
  }
  g.goto_request = GotoRequest{j, std::nullopt};
  g.center_on_scroll = true;
}

void resolve_ragged_notice(engine::TabDocument& tab, const RaggedNoticeOutcome& outcome) {
  // A clicked row takes precedence over closing, and choose_ragged_row clears the pending flag
  // itself. With no outcome set the notice stays pending.
  if (outcome.clicked_row) {
    choose_ragged_row(tab, *outcome.clicked_row);
  } else if (outcome.close_requested || outcome.got_it) {
    tab.grid.ragged_notice_pending = false;
  }
}

}  // namespace velmora::grid

/*
 * Runs one frame's model steps and drawing hooks in a fixed order on a single AppState, and
 * collects in a FrameOutput what the window layer must act on. Tabs are opened first, so the
 * pumps, pending views and watcher events that follow already see them. Actions returned by hooks
 * pass through apply_panel_action, which turns a restart intent into an output flag.
 */
#include "app_model/frame_update.hpp"

#include <algorithm>

#include "app_model/frame_update_steps.hpp"
#include "app_model/hidden_head_samples.hpp"
#include "app_model/reload.hpp"
#include "app_model/tabs.hpp"

namespace velmora::app {

namespace {

// Keeps the shortest delay: with 5 ms held, 8 ms changes nothing and 2 ms replaces it; a negative
// delay counts as zero.
void lower_to(std::optional<Nanos>& wake, Nanos d) {
  d = std::max(d, Nanos{0});
  if (!wake || d < *wake) wake = d;
}

}  // namespace

std::optional<std::string> update_window_title(AppState& app) {
  std::string title = window_title_for(app);
  if (title == app.window_title) return std::nullopt;
  app.window_title = title;
  return title;
}

void apply_panel_action(AppState& app, UiAction action, FrameOutput& out) {
  if (apply_ui_action(app, std::move(action)) == UiIntent::RestartToUpdate)
    out.restart_requested = true;
}

FrameOutput update_frame(AppState& app, const FrameInput& input, const FrameHooks& hooks) {
  FrameOutput out;
  const Clock& clock = *app.tab_context.clock;

  restore_session(app);
  open_command_line_paths(app);
  if (!input.rerun) open_dropped_files(app, input.dropped);

  pump_all_tabs(app);
  advance_reloads(app);
  finish_waiting_duplicates(app);
  run_hidden_head_samples(app);
  out.repaint_now = any_tab_loading(app);

  apply_pending_views(app, clock);
  rebind::run_scroll_step(app.pending_scrolls, rebind::tabs_by_id(app.tabs), clock);

  apply_watch_events(app);

  // Read once before the shortcuts; the central area gets this same value even if a hook changes a
  // panel in between.
  out.overlay_open = overlay_open(app, input.toolkit_popup_open);
  if (hooks.shortcuts) apply_panel_action(app, hooks.shortcuts(app, out.overlay_open), out);

  // A tab switched by a shortcut is titled in this frame, one switched by a later hook in the
  // next.
  out.title = update_window_title(app);

  if (hooks.top_bars) hooks.top_bars(app);

  IndicatorReading reading =
      read_update_indicator(app.just_updated, app.update.shared.get(), clock.now());
  out.indicator = std::move(reading.indicator);
  if (reading.repaint_after) lower_to(out.repaint_after, *reading.repaint_after);
  if (hooks.status_bar) apply_panel_action(app, hooks.status_bar(app, out.indicator), out);

  if (!app.tabs.empty()) {
    // Must precede the test below, which reads the show_rules flag this may change.
    sync_rules_bar(app);
    if (hooks.rules_search_bar && rules_search_bar_shown(app))
      apply_panel_action(app, hooks.rules_search_bar(app), out);
  }

  if (hooks.central_area) {
    const BannerRequest banner = hooks.central_area(app, out.overlay_open);
    apply_banner_action(app, banner.tab_index, banner.action);
  }
  return out;
}

}  // namespace velmora::app

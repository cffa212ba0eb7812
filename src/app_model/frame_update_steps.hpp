#pragma once
// The steps of the per-frame update that open tabs, drive them and route the
// watcher's events, each callable alone. Main thread only; none of them waits.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app_model/app_state.hpp"
#include "core/clock.hpp"
#include "grid_pane/pane_logic.hpp"
#include "watch/watch_types.hpp"

namespace velmora::app {

// Takes pending_session (it becomes empty) and opens its entries in saved
// order. An entry whose path is not a regular file (links followed) is
// skipped but still counts for the saved active position, so a skipped
// active entry leaves the split view as it was; otherwise the tab built
// from that entry is shown alone. Each opened tab is watched and gets a
// PendingView for its saved view. The recent list is not touched.
void restore_session(AppState& app);

// Takes pending_open_paths (it becomes empty) and opens each, in order.
void open_command_line_paths(AppState& app);

// Opens this frame's dropped files in order; items without a path are skipped.
void open_dropped_files(AppState& app,
                        const std::vector<std::optional<std::filesystem::path>>& dropped);

// Pumps every tab in list order. A ragged-row notice the pump raises in this
// frame is taken down again at once when the user asked never to see it.
void pump_all_tabs(AppState& app);

// True while some tab, or some reload, reads its file (a tab paused on a
// parse error needs no frames).
bool any_tab_loading(const AppState& app);

// One event for every tab showing that file: a tab that finished (Done or
// Failed) gets the banner, a loading or paused one keeps the event for later
// (a later event replaces it, so a change then a delete shows the delete).
void route_watch_event(AppState& app, const watch::WatchEvent& event);

// Gives every finished tab the banner kept for it while it loaded, and
// forgets events kept for tabs that are gone.
void flush_buffered_watch_events(AppState& app);

// Drains the watcher's event channel without waiting, routes each event in
// arrival order, then flushes. Nothing without a watcher.
void apply_watch_events(AppState& app);

// The window title for the current tabs: "Velmora" without tabs, else
// "Velmora — " and the active tab's title.
std::string window_title_for(const AppState& app);

// True while a drop-down panel, an editor panel, the shortcuts window or
// (as the toolkit reports) a popup is open; the central area then ignores
// presses for the split-view focus.
bool overlay_open(const AppState& app, bool toolkit_popup_open);

// Applies the saved views whose tab knows its columns (the view step of
// rebind). A view put back is no appearance of rules: the search bar it
// brought back stays open. A restored view with rules shows the active
// tab's rules bar; a reloaded tab keeps the rules bar it had.
void apply_pending_views(AppState& app, const Clock& clock);

// Opens the rules bar on the shown tabs (closing their search bar) when the
// active tab gains its first sort, filter or group key, and hides it when the
// last one goes; then remembers every tab's state for the next frame.
void sync_rules_bar(AppState& app);

// The bar above the status bar shows: the active tab's search bar is open or
// its rules bar is shown.
bool rules_search_bar_shown(const AppState& app);

// The on-disk banner's button for tab `index` (out of range: nothing).
// Dismiss hides the banner (and a failed reload's message). Reload reads the
// file again (reload.hpp): the tab keeps its rows until the new load has
// some, then the new load takes its place under a new id with its whole view.
void apply_banner_action(AppState& app, std::size_t index, grid::BannerAction action);

}  // namespace velmora::app

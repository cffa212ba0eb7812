#pragma once
// The application's per-frame operation, without a window: the window layer
// calls update_frame once per frame on the main thread, gives it the frame's
// input and the drawing steps as hooks, and turns the result into repaint
// requests, the window title and a prefs store.
//
// Order within a frame: restore the session, open the command-line paths and
// the dropped files, pump every tab, finish waiting duplicates, re-apply
// pending views and then pending scrolls, apply watcher events, shortcuts,
// title, top bars, update indicator, status bar, rules/search bar, central
// area (and its banner button). Only the first frame finds a session or
// command-line paths to open. Saving is the runner's: it calls the save
// operation every 30 s and at exit.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_model/app_state.hpp"
#include "app_model/frame_update_indicator.hpp"
#include "app_model/ui_action.hpp"
#include "core/clock.hpp"
#include "grid_pane/pane_logic.hpp"

namespace velmora::app {

struct FrameInput {
  // Files dropped on the window in this frame, in the toolkit's order; an
  // item that carries no file-system path is none.
  std::vector<std::optional<std::filesystem::path>> dropped;
  bool toolkit_popup_open = false;  // any popup of the toolkit is open
  // The same frame run again after a discard request: it opens no dropped
  // file a second time (the first pass did).
  bool rerun = false;
};

// The tab index and button the central area reports for an on-disk banner.
struct BannerRequest {
  std::size_t tab_index = 0;
  grid::BannerAction action = grid::BannerAction::None;
};

// The drawing steps, filled in by the window layer; an empty hook is skipped.
// Each runs at its place in the frame's order and may change the record. A
// hook that returns a UiAction has it applied by update_frame right after
// the hook returned, before the next step runs.
struct FrameHooks {
  std::function<UiAction(AppState&, bool overlay_open)> shortcuts;
  // Top bar (28 px), toolbar (46 px) and tab strip (34 px), top to bottom;
  // they change the record directly.
  std::function<void(AppState&)> top_bars;
  // The 30-px bottom bar.
  std::function<UiAction(AppState&, const UpdateIndicator&)> status_bar;
  // Only called with tabs, and only while the active tab's search bar is
  // open or its rules bar is shown: the bar above the status bar.
  std::function<UiAction(AppState&)> rules_search_bar;
  // The rest of the window: one or two grid panes.
  std::function<BannerRequest(AppState&, bool overlay_open)> central_area;
};

struct FrameOutput {
  bool repaint_now = false;            // a tab loads: run the next frame at once
  std::optional<Nanos> repaint_after;  // else the next frame is wanted after this long
  std::optional<std::string> title;    // set: the window's new title (only on a change)
  UpdateIndicator indicator;           // what the status bar was told
  bool overlay_open = false;
  // A panel asked for "Restart to update": the window layer stores the
  // preferences and the session, then restarts (it needs the runner).
  bool restart_requested = false;
};

// Stores and reports the window title when it differs from the last one.
std::optional<std::string> update_window_title(AppState& app);

// Applies a panel's action; a restart is left to the window layer.
void apply_panel_action(AppState& app, UiAction action, FrameOutput& out);

FrameOutput update_frame(AppState& app, const FrameInput& input, const FrameHooks& hooks = {});

}  // namespace velmora::app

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
// area (and its banner button), auto-save. Only the first frame finds a
// session or command-line paths to open.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/model/app_state.hpp"
#include "app/model/frame_update_indicator.hpp"
#include "core/clock.hpp"
#include "grid/pane/pane_logic.hpp"

namespace velmora::app {

// The session is written this often while the window is open.
inline constexpr std::chrono::seconds kAutoSaveInterval{30};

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
// Each runs at its place in the frame's order and may change the record; a
// panel that returns an action runs it before its hook returns.
struct FrameHooks {
  std::function<void(AppState&, bool overlay_open)> shortcuts;
  // Top bar (28 px), toolbar (46 px) and tab strip (34 px), top to bottom.
  std::function<void(AppState&)> top_bars;
  // The 30-px bottom bar.
  std::function<void(AppState&, const UpdateIndicator&)> status_bar;
  // Only called with tabs; draws the bar above the status bar when the
  // active tab's search or rules bar is open.
  std::function<void(AppState&)> rules_search_bar;
  // The rest of the window: one or two grid panes.
  std::function<BannerRequest(AppState&, bool overlay_open)> central_area;
};

struct FrameOutput {
  bool repaint_now = false;            // a tab loads: run the next frame at once
  std::optional<Nanos> repaint_after;  // else the next frame is wanted after this long
  std::optional<std::string> title;    // set: the window's new title (only on a change)
  UpdateIndicator indicator;           // what the status bar was told
  bool overlay_open = false;
  // The auto-save ran in this frame (the session file was written when a
  // slot is held): the window layer stores the preferences now as well.
  bool auto_saved = false;
};

// Arms the timer on its first call; when it is due, writes the session and
// re-arms it 30 s on. Returns whether it ran; `wake` is lowered to the time
// until it is next due.
bool run_auto_save(AppState& app, Instant now, std::optional<Nanos>& wake);

// Stores and reports the window title when it differs from the last one.
std::optional<std::string> update_window_title(AppState& app);

FrameOutput update_frame(AppState& app, const FrameInput& input, const FrameHooks& hooks = {});

}  // namespace velmora::app

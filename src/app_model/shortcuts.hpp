#pragma once
// The keyboard shortcuts: once per frame, after the tabs were pumped and
// before any panel is drawn, this frame's key presses become tab, theme and
// text-size changes in the application record, commands posted into the
// active tab's GridState (the grid runs them when it draws the tab), search
// steps, go-to, the Escape cascade and a copy. What needs the window is
// returned as intents. The handler keeps no state of its own. Main thread.
//
// Checks run in a fixed order: the global keys, then the grid keys (only
// while no text field, panel, window or popup takes the keyboard), then copy,
// the search bar's Enter and Escape. A matched row consumes its presses, so a
// widget drawn later never sees them; a later command in the same frame
// replaces an earlier one in its slot.

#include <optional>

#include "app_model/app_state.hpp"
#include "app_model/copy_selection.hpp"
#include "app_model/key_events.hpp"
#include "engine/tab_document.hpp"
#include "grid_state/grid_state.hpp"

namespace velmora::app {

inline constexpr float kMinCellFontScale = 0.6f;
inline constexpr float kMaxCellFontScale = 2.0f;
inline constexpr float kCellFontScaleStep = 0.1f;

// What the window layer does after the handler ran.
struct ShortcutIntents {
  bool open_file_dialog = false;
  bool quit = false;         // close the window: the runner saves and exits
  bool apply_theme = false;  // Prefs' theme changed: restyle with (theme, density)
  // Set when a copy was asked for; TooLarge wants a notice.
  std::optional<CopyOutcome> copy;
  bool operator==(const ShortcutIntents&) const = default;
};

// Runs every shortcut of this frame against `app`; a copy starts the active
// tab's "copy" job.
ShortcutIntents handle_shortcuts(AppState& app, KeyFrame& frame);

// Stores the command into the active tab's slot; nothing without tabs.
void post_nav_command(AppState& app, grid::NavCommand command);

// Opens the search bar of the focused pane's tab (active tab) in `mode`,
// asks for its input focus and hides the rules bar of the shown tabs. Also
// for the toolbar's Find and Go-to buttons and the View menu.
void open_search_bar(AppState& app, grid::SearchMode mode);

// Closes the search bar and hides the rules bar of the shown tabs.
void close_search_bar(AppState& app);

// Whether the grid keys are read: no focused search input on the active
// tab, and no filter, heat-map options, row-height, zoom, convert or
// number-format panel, shortcuts window, status-bar popup (aggregate
// switcher, function picker, type popover) or toolkit popup open.
bool grid_keys_enabled(const AppState& app, const KeyFrame& frame);

// Escape on the grid: a single selected cell is cleared; a larger selection
// shrinks to the cursor's cell (or its first corner); without a selection an
// open search bar or rules bar is closed.
void grid_escape(AppState& app, engine::TabDocument& tab);

// Enter in go-to mode: parses the tab's goto_input and selects the cell, row
// or column it names, and asks the grid to scroll there. Rows are positions
// in the display order, so grouped views land on the named data row. False
// when the text names nothing.
bool run_goto(engine::TabDocument& tab);

}  // namespace velmora::app

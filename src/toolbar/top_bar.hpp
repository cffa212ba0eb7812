#pragma once
// The top bar: the menu bar (File, Edit, View, Settings, Help), the "?"
// button at its right end, and the three application windows (About,
// licences, keyboard shortcuts) as modal dialogs. Drawing only reads the
// application record; every choice is recorded in a TopBarOutcome that the
// host applies after the band was drawn, in the same frame. Main thread.

#include <filesystem>
#include <optional>

#include "app_model/app_state.hpp"
#include "grid_state/grid_state.hpp"
#include "kit/draw_context.hpp"
#include "kit/geometry.hpp"
#include "session/prefs.hpp"
#include "toolbar_logic/about_window.hpp"
#include "toolbar_logic/menu_bar.hpp"

namespace velmora::ui {

struct TopBarOutcome {
  // For the window layer.
  bool open_file_dialog = false;
  bool copy_selection = false;
  bool quit = false;
  // For the application record.
  std::optional<std::filesystem::path> open_recent;
  bool close_active_tab = false;
  std::optional<MenuCommand> edit_command;  // Select All or Clear Selection
  std::optional<grid::SearchMode> open_search;
  bool check_for_updates = false;
  std::optional<session::Prefs> prefs;  // the Settings menu changed a field
  WindowFlags windows;                  // the three windows after this frame
};

// Draws the bar inside `band` (the current toolkit window covers it) and the
// open windows. `windows` starts from the record's flags.
TopBarOutcome top_bar(kit::DrawContext& dc, const app::AppState& app, const kit::Rect& band);

// What the window layer still has to do after the outcome was applied.
struct TopBarRequests {
  bool open_file_dialog = false;
  bool copy_selection = false;
  bool quit = false;
  bool apply_theme = false;              // theme or density changed
  std::optional<float> interface_scale;  // the new zoom factor
};

// Applies the outcome to the record: opens the recent file, closes the
// active tab, posts the grid command, opens the search bar, the manual
// update check, the preferences and the window flags.
TopBarRequests apply_top_bar_outcome(app::AppState& app, TopBarOutcome outcome, Instant now);

}  // namespace velmora::ui

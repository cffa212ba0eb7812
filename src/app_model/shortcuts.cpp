// Runs the shortcut table: global keys, grid keys behind their gate, then
// copy, the search bar's Enter and Escape.

#include "app_model/shortcuts.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "app_model/shortcut_table.hpp"
#include "app_model/tabs.hpp"
#include "engine/tab_search.hpp"

namespace velmora::app {

namespace {

bool search_input_has_focus(const engine::TabDocument* tab) {
  return tab && tab->grid.search.open && tab->grid.search.input_focused;
}

bool filter_text_has_focus(const AppState& app) {
  return app.filter_panel.open && app.filter_panel.text_focused;
}

// The status bar's popups of the active tab, as the bar shows them: the
// aggregate switcher and a slot's picker only with a selection, the type
// chip's popover while its flag is set (the bar clears it with the chip).
bool status_popup_open(const engine::TabDocument* tab) {
  if (!tab) return false;
  const grid::GridState& g = tab->grid;
  return (g.selection && (g.agg_switcher_open || g.agg_picker_slot)) || g.type_popover_open;
}

// The panels, popups and windows that own the keyboard while open (the
// filter panel is tested on its own: the digit gate only minds its text
// field). Escape is theirs then: it closes the one on top and never reaches
// the grid, whose Escape would change the selection under the popup.
bool keyboard_panel_open(const AppState& app, const KeyFrame& frame) {
  return app.heat_panel.options_open || app.row_height_panel_open || app.zoom_popup_open ||
         app.convert_panel_open || app.number_format_panel_open || app.shortcuts_open ||
         frame.popup_open || status_popup_open(active_tab(app));
}

void set_font_scale(AppState& app, float scale) {
  if (!std::isfinite(scale)) return;
  app.prefs.cell_font_scale = std::clamp(scale, kMinCellFontScale, kMaxCellFontScale);
}

// Whether a step is read at all this frame; checked once, when the step starts.
bool step_enabled(ShortcutStep step, const AppState& app, const KeyFrame& frame) {
  switch (step) {
    case ShortcutStep::TabByDigit:
      return !search_input_has_focus(active_tab(app)) && !filter_text_has_focus(app);
    case ShortcutStep::SearchEnter: {
      const auto* tab = active_tab(app);
      return tab && tab->grid.search.open && !filter_text_has_focus(app);
    }
    case ShortcutStep::Escape:
      // A focused search input takes Escape whatever is open; otherwise the
      // grid's Escape waits while a panel, window or popup is open.
      return search_input_has_focus(active_tab(app)) ||
             !(app.filter_panel.open || keyboard_panel_open(app, frame));
    default:
      return true;
  }
}

// Previous-match is a Find key; in Goto mode Shift+Enter goes to the row.
bool binding_applies(const ShortcutBinding& b, const AppState& app) {
  if (b.action != ShortcutAction::PreviousMatch) return true;
  const auto* tab = active_tab(app);
  return tab && tab->grid.search.mode == grid::SearchMode::Find;
}

void run_action(const ShortcutBinding& b, AppState& app, ShortcutIntents& out) {
  const std::size_t n = app.tabs.size();
  switch (b.action) {
    case ShortcutAction::OpenFile:
      out.open_file_dialog = true;
      break;
    case ShortcutAction::CloseTab:
      if (auto a = active_tab_index(app.split, n)) close_tab(app, *a);
      break;
    case ShortcutAction::Quit:
      out.quit = true;
      break;
    case ShortcutAction::ToggleTheme:
      app.prefs.theme = app.prefs.theme == ui::Theme::Dark ? ui::Theme::Light : ui::Theme::Dark;
      out.apply_theme = true;
      break;
    case ShortcutAction::OpenFind:
      open_search_bar(app, grid::SearchMode::Find);
      break;
    case ShortcutAction::OpenGoto:
      open_search_bar(app, grid::SearchMode::Goto);
      break;
    case ShortcutAction::ZoomIn:
      set_font_scale(app, app.prefs.cell_font_scale + kCellFontScaleStep);
      break;
    case ShortcutAction::ZoomOut:
      set_font_scale(app, app.prefs.cell_font_scale - kCellFontScaleStep);
      break;
    case ShortcutAction::NextTab:
      if (auto a = active_tab_index(app.split, n)) show_single(app.split, (*a + 1) % n);
      break;
    case ShortcutAction::PreviousTab:
      if (auto a = active_tab_index(app.split, n)) show_single(app.split, *a == 0 ? n - 1 : *a - 1);
      break;
    case ShortcutAction::SelectTab:
      if (b.tab < n) show_single(app.split, b.tab);
      break;
    case ShortcutAction::Nav:
      post_nav_command(app, b.nav);
      break;
    case ShortcutAction::Viewport:
      if (auto* tab = active_tab(app)) tab->grid.viewport_command = b.viewport;
      break;
    case ShortcutAction::ShowShortcuts:
      app.shortcuts_open = true;
      break;
    case ShortcutAction::NextMatchOrGoto:
      if (auto* tab = active_tab(app)) {
        if (tab->grid.search.mode == grid::SearchMode::Goto) {
          run_goto(*tab);
        } else {
          engine::step_search_match(*tab, false);
        }
      }
      break;
    case ShortcutAction::PreviousMatch:
      if (auto* tab = active_tab(app)) engine::step_search_match(*tab, true);
      break;
    case ShortcutAction::Escape:
      if (search_input_has_focus(active_tab(app))) {
        close_search_bar(app);
      } else if (auto* tab = active_tab(app)) {
        grid_escape(app, *tab);
      }
      break;
    case ShortcutAction::Copy:
      break;  // runs from the copy request, see run_steps
  }
}

using Bindings = std::vector<ShortcutBinding>;

// Runs the bindings of [first, last) in run order: within one (step, lane)
// the first binding that applies and matches a press wins and consumes it.
void run_steps(Bindings::const_iterator first, Bindings::const_iterator last, AppState& app,
               KeyFrame& frame, ShortcutIntents& out) {
  while (first != last) {
    const ShortcutStep step = first->step;
    auto step_end =
        std::find_if(first, last, [&](const ShortcutBinding& b) { return b.step != step; });
    if (!step_enabled(step, app, frame)) {
      first = step_end;
      continue;
    }
    while (first != step_end) {
      const std::uint8_t lane = first->lane;
      auto lane_end =
          std::find_if(first, step_end, [&](const ShortcutBinding& b) { return b.lane != lane; });
      for (auto it = first; it != lane_end; ++it) {
        if (it->action == ShortcutAction::Copy) {
          // A text field copies its own selection; copying the grid as well
          // would overwrite the clipboard with the other text.
          if (frame.copy_requested && !frame.text_field_active) out.copy = copy_selection(app);
          break;
        }
        if (!binding_applies(*it, app) || !take_chord(frame, it->chord)) continue;
        run_action(*it, app, out);
        break;
      }
      first = lane_end;
    }
  }
}

Bindings::const_iterator step_start(const Bindings& order, ShortcutStep step) {
  return std::find_if(order.begin(), order.end(),
                      [&](const ShortcutBinding& b) { return b.step >= step; });
}

}  // namespace

void post_nav_command(AppState& app, grid::NavCommand command) {
  if (auto* tab = active_tab(app)) tab->grid.nav_command = command;
}

bool grid_keys_enabled(const AppState& app, const KeyFrame& frame) {
  return !search_input_has_focus(active_tab(app)) && !app.filter_panel.open &&
         !keyboard_panel_open(app, frame);
}

ShortcutIntents handle_shortcuts(AppState& app, KeyFrame& frame) {
  ShortcutIntents out;
  const Bindings& order = shortcut_run_order();
  const auto grid_first = step_start(order, kFirstGridStep);
  const auto late_first = step_start(order, kFirstLateStep);
  run_steps(order.begin(), grid_first, app, frame, out);
  if (std::isfinite(frame.zoom_factor) && frame.zoom_factor > 0.0f && frame.zoom_factor != 1.0f)
    set_font_scale(app, app.prefs.cell_font_scale * frame.zoom_factor);
  if (grid_keys_enabled(app, frame)) run_steps(grid_first, late_first, app, frame, out);
  run_steps(late_first, order.end(), app, frame, out);
  return out;
}

}  // namespace velmora::app

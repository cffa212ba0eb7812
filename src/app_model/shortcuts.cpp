// The shortcut tables: global keys, grid keys behind their gate, then copy,
// the search bar's Enter and Escape.

#include "app_model/shortcuts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "app_model/tabs.hpp"
#include "engine/tab_search.hpp"

namespace velmora::app {

namespace {

constexpr Chord plain(Key k) {
  return Chord{k, false, false, false, false};
}
constexpr Chord cmd(Key k) {
  return Chord{k, false, true, false, false};
}
constexpr Chord cmd_shift(Key k) {
  return Chord{k, false, true, true, false};
}
constexpr Chord ctrl(Key k) {
  return Chord{k, true, false, false, false};
}
constexpr Chord shift(Key k) {
  return Chord{k, false, false, true, false};
}
constexpr Chord alt(Key k) {
  return Chord{k, false, false, false, true};
}

grid::NavCommand nav(grid::NavCode code, grid::NavDirection d = grid::NavDirection::Left) {
  grid::NavCommand c;
  c.code = code;
  c.direction = d;
  return c;
}

void post_viewport(AppState& app, grid::ViewportCode code, std::uint64_t payload = 0) {
  if (auto* tab = active_tab(app))
    tab->grid.viewport_command = grid::ViewportCommand{code, payload};
}

bool search_input_has_focus(const engine::TabDocument* tab) {
  return tab && tab->grid.search.open && tab->grid.search.input_focused;
}

bool filter_text_has_focus(const AppState& app) {
  return app.filter_panel.open && app.filter_panel.text_focused;
}

// The panels and windows that own the keyboard while open (the filter panel
// is tested on its own: the digit gate only minds its text field).
bool keyboard_panel_open(const AppState& app, const KeyFrame& frame) {
  return app.heat_panel.options_open || app.row_height_panel_open || app.zoom_popup_open ||
         app.convert_panel_open || app.number_format_panel_open || app.shortcuts_open ||
         frame.popup_open;
}

void set_font_scale(AppState& app, float scale) {
  if (!std::isfinite(scale)) return;
  app.prefs.cell_font_scale = std::clamp(scale, kMinCellFontScale, kMaxCellFontScale);
}

void switch_to(AppState& app, std::size_t index) {
  show_single(app.split, index);
}

void global_keys(AppState& app, KeyFrame& frame, ShortcutIntents& out) {
  const std::size_t count = app.tabs.size();
  if (take_chord(frame, cmd(Key::O))) out.open_file_dialog = true;
  if (take_chord(frame, cmd(Key::W))) {
    if (auto a = active_tab_index(app.split, count)) close_tab(app, *a);
  }
  if (take_chord(frame, cmd(Key::Q))) out.quit = true;
  if (take_chord(frame, cmd(Key::J))) {
    app.prefs.theme = app.prefs.theme == ui::Theme::Dark ? ui::Theme::Light : ui::Theme::Dark;
    out.apply_theme = true;
  }
  if (take_chord(frame, cmd(Key::F))) open_search_bar(app, grid::SearchMode::Find);
  if (take_chord(frame, cmd(Key::G))) open_search_bar(app, grid::SearchMode::Goto);
  if (take_chord(frame, cmd(Key::Equals)) || take_chord(frame, cmd(Key::Plus)))
    set_font_scale(app, app.prefs.cell_font_scale + kCellFontScaleStep);
  if (take_chord(frame, cmd(Key::Minus)))
    set_font_scale(app, app.prefs.cell_font_scale - kCellFontScaleStep);
  if (std::isfinite(frame.zoom_factor) && frame.zoom_factor > 0.0f && frame.zoom_factor != 1.0f)
    set_font_scale(app, app.prefs.cell_font_scale * frame.zoom_factor);

  // Tab switching; the tab count may have changed through Cmd+W above.
  const std::size_t n = app.tabs.size();
  if (take_chord(frame, cmd(Key::PageDown))) {
    if (auto a = active_tab_index(app.split, n)) switch_to(app, (*a + 1) % n);
  }
  if (take_chord(frame, cmd(Key::PageUp))) {
    if (auto a = active_tab_index(app.split, n)) switch_to(app, *a == 0 ? n - 1 : *a - 1);
  }
  const bool digits_taken = search_input_has_focus(active_tab(app)) || filter_text_has_focus(app);
  if (!digits_taken) {
    for (int d = 0; d <= 9; ++d) {
      if (!take_chord(frame, cmd(digit_key(d)))) continue;
      const std::size_t index = d == 0 ? 9 : static_cast<std::size_t>(d - 1);
      if (index < n) switch_to(app, index);
    }
  }
  if (take_chord(frame, cmd(Key::D))) post_nav_command(app, nav(grid::NavCode::ClearSelection));
}

void arrow_keys(AppState& app, KeyFrame& frame) {
  struct Arrow {
    Key key;
    grid::NavDirection dir;
    grid::ViewportCode pan;
  };
  static constexpr std::array<Arrow, 4> kArrows{{
      {Key::Left, grid::NavDirection::Left, grid::ViewportCode::PanLeft},
      {Key::Right, grid::NavDirection::Right, grid::ViewportCode::PanRight},
      {Key::Up, grid::NavDirection::Up, grid::ViewportCode::PanUp},
      {Key::Down, grid::NavDirection::Down, grid::ViewportCode::PanDown},
  }};
  for (const Arrow& a : kArrows) {
    if (take_chord(frame, ctrl(a.key))) {
      post_nav_command(app, nav(grid::NavCode::Translate, a.dir));
    } else if (take_chord(frame, alt(a.key))) {
      post_viewport(app, a.pan);
    } else if (take_chord(frame, shift(a.key))) {
      post_nav_command(app, nav(grid::NavCode::Extend, a.dir));
    } else if (take_chord(frame, plain(a.key))) {
      post_nav_command(app, nav(grid::NavCode::Move, a.dir));
    }
  }
}

// Cmd+Shift, Cmd, Shift, plain.
void edge_key(AppState& app, KeyFrame& frame, Key key, const std::array<grid::NavCode, 4>& codes) {
  if (take_chord(frame, cmd_shift(key))) {
    post_nav_command(app, nav(codes[0]));
  } else if (take_chord(frame, cmd(key))) {
    post_nav_command(app, nav(codes[1]));
  } else if (take_chord(frame, shift(key))) {
    post_nav_command(app, nav(codes[2]));
  } else if (take_chord(frame, plain(key))) {
    post_nav_command(app, nav(codes[3]));
  }
}

void page_key(AppState& app, KeyFrame& frame, Key key, grid::ViewportCode alt_code,
              grid::NavCode shift_code, grid::NavCode plain_code) {
  if (take_chord(frame, alt(key))) {
    post_viewport(app, alt_code);
  } else if (take_chord(frame, shift(key))) {
    post_nav_command(app, nav(shift_code));
  } else if (take_chord(frame, plain(key))) {
    post_nav_command(app, nav(plain_code));
  }
}

void grid_keys(AppState& app, KeyFrame& frame) {
  arrow_keys(app, frame);
  edge_key(app, frame, Key::Home,
           {grid::NavCode::ExtendTableStart, grid::NavCode::TableStart,
            grid::NavCode::ExtendRowStart, grid::NavCode::RowStart});
  edge_key(app, frame, Key::End,
           {grid::NavCode::ExtendTableEnd, grid::NavCode::TableEnd, grid::NavCode::ExtendRowEnd,
            grid::NavCode::RowEnd});
  page_key(app, frame, Key::PageDown, grid::ViewportCode::PageRight, grid::NavCode::ExtendPageDown,
           grid::NavCode::PageDown);
  page_key(app, frame, Key::PageUp, grid::ViewportCode::PageLeft, grid::NavCode::ExtendPageUp,
           grid::NavCode::PageUp);
  if (take_chord(frame, ctrl(Key::Space))) post_nav_command(app, nav(grid::NavCode::SelectColumns));
  if (take_chord(frame, shift(Key::Space))) post_nav_command(app, nav(grid::NavCode::SelectRows));
  if (take_chord(frame, cmd(Key::A))) post_nav_command(app, nav(grid::NavCode::SelectAll));
  for (int d = 0; d <= 9; ++d) {
    if (take_chord(frame, alt(digit_key(d))))
      post_viewport(app, grid::ViewportCode::JumpToColumn,
                    d == 0 ? 9 : static_cast<std::uint64_t>(d - 1));
  }
  if (take_chord(frame, plain(Key::Question)) || take_chord(frame, shift(Key::Slash)))
    app.shortcuts_open = true;
}

void search_bar_keys(AppState& app, KeyFrame& frame) {
  auto* tab = active_tab(app);
  if (!tab || !tab->grid.search.open || filter_text_has_focus(app)) return;
  if (tab->grid.search.mode == grid::SearchMode::Goto) {
    if (take_chord(frame, plain(Key::Enter))) run_goto(*tab);
    return;
  }
  if (take_chord(frame, shift(Key::Enter))) {
    engine::step_search_match(*tab, true);
  } else if (take_chord(frame, plain(Key::Enter))) {
    engine::step_search_match(*tab, false);
  }
}

void escape_key(AppState& app, KeyFrame& frame) {
  if (search_input_has_focus(active_tab(app))) {
    if (take_chord(frame, plain(Key::Escape))) close_search_bar(app);
    return;
  }
  if (app.filter_panel.open || keyboard_panel_open(app, frame)) return;
  if (!take_chord(frame, plain(Key::Escape))) return;
  if (auto* tab = active_tab(app)) grid_escape(app, *tab);
}

}  // namespace

void post_nav_command(AppState& app, grid::NavCommand command) {
  if (auto* tab = active_tab(app)) tab->grid.nav_command = command;
}

bool grid_keys_enabled(const AppState& app, const KeyFrame& frame) {
  return !search_input_has_focus(active_tab(app)) && !app.filter_panel.open &&
         !keyboard_panel_open(app, frame);
}

ShortcutIntents handle_shortcuts(AppState& app, KeyFrame& frame, Clipboard& clipboard) {
  ShortcutIntents out;
  global_keys(app, frame, out);
  if (grid_keys_enabled(app, frame)) grid_keys(app, frame);
  // A text field copies its own selection; copying the grid as well would
  // overwrite the clipboard with the other text.
  if (frame.copy_requested && !frame.text_field_active) out.copy = copy_selection(app, clipboard);
  search_bar_keys(app, frame);
  escape_key(app, frame);
  return out;
}

}  // namespace velmora::app

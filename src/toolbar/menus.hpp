#pragma once
// The contents of the five menus of the top bar. They read the record and
// write only the frame's outcome; a chosen item closes its menu (the whole
// chain of open menus). Main thread, inside an open toolkit menu.

#include <string_view>

#include "app_model/app_state.hpp"
#include "kit/draw_context.hpp"
#include "toolbar/top_bar.hpp"

namespace velmora::ui {

void file_menu(kit::DrawContext& dc, const app::AppState& app, TopBarOutcome& out);
void edit_menu(kit::DrawContext& dc, const app::AppState& app, TopBarOutcome& out);
void view_menu(kit::DrawContext& dc, const app::AppState& app, TopBarOutcome& out);
void help_menu(kit::DrawContext& dc, TopBarOutcome& out);
// Edits `prefs`; the caller compares it with the record's.
void settings_menu(kit::DrawContext& dc, session::Prefs& prefs);
// The Settings menu's content width: that of its widest row, whole.
float settings_menu_width(kit::Kit& kit, const Palette& palette);

// A submenu that is exactly 200 points wide with rows 2 points apart, whose
// button is also registered as a hover area under `hover_id`.
bool begin_fixed_submenu(kit::Kit& kit, std::string_view label, kit::WidgetId hover_id);
void end_fixed_submenu();

}  // namespace velmora::ui

/*
 * Draws the rows of the File, Edit, View and Help menus, and the fixed-width submenu that other
 * menus share. File, Edit and View first reduce the app state to a MenuContext, which decides
 * which commands are enabled, while Help passes an empty one. Rows go through command_item, which
 * also closes the menu, or through label_button, which leaves closing to its caller. The state
 * comes in as const, so a click only fills in a field of TopBarOutcome for the caller to act on.
 */
#include "toolbar/menus.hpp"

#include <imgui.h>

#include <vector>

#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/interact.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/tooltip.hpp"
#include "toolbar/window_parts.hpp"
#include "toolbar_logic/menu_bar.hpp"

namespace velmora::ui {

namespace {

constexpr float kMenuWidth = 200.0f;

ShortcutStyle shortcut_style() {
  return platform_shortcut_style(false);
}

// One command row; true when it was chosen.
bool command_item(kit::Kit& kit, MenuCommand command, const MenuContext& context) {
  // Keeps the string alive while the menu item draws: the string_view passed below points into
  // this local.
  const std::optional<std::string> shortcut = menu_command_shortcut(command, shortcut_style());
  const bool chosen =
      kit::menu_item(kit, menu_command_label(command),
                     shortcut ? std::optional<std::string_view>(*shortcut) : std::nullopt,
                     menu_command_enabled(command, context));
  // Closing here means callers that use command_item only have to record what was chosen.
  if (chosen) ImGui::CloseCurrentPopup();
  return chosen;
}

// A row with neither a shortcut nor an enabled test. It does not close the menu, so each caller
// does that after a click.
bool label_button(kit::Kit& kit, std::string_view label) {
  kit::RowButtonSpec spec;
  kit::StyledText text;
  text.text = std::string(label);
  spec.left.push_back(std::move(text));
  spec.selected = false;
  return kit::wide_button(kit, spec).clicked;
}

MenuContext context_of(const app::AppState& app) {
  return menu_context(app.tabs.size(), app::active_tab(app));
}

void recent_files_menu(kit::Kit& kit, const app::AppState& app, TopBarOutcome& out) {
  // A snapshot: opening an entry reorders the list only after this frame.
  const std::vector<std::filesystem::path> recent = app.prefs.recent;
  // An empty list still gets one disabled row, so the submenu does not open blank.
  if (recent.empty()) {
    kit::menu_item(kit, kNoRecentFiles, std::nullopt, false);
    return;
  }
  for (std::size_t i = 0; i < recent.size(); ++i) {
    // The index keeps the widget IDs apart even when two paths come out with the same label.
    ImGui::PushID(static_cast<int>(i));
    kit::RowButtonSpec spec;
    kit::StyledText text;
    text.text = recent_label(recent[i]);
    spec.left.push_back(std::move(text));
    spec.selected = false;
    const kit::Response r = kit::wide_button(kit, spec);
    kit::show_tooltip_text(kit, r, recent_tooltip(recent[i]));
    if (r.clicked) {
      out.open_recent = recent[i];
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopID();
  }
}

}  // namespace

// Call end_fixed_submenu only when this returns true; a closed submenu has pushed nothing that
// needs undoing.
bool begin_fixed_submenu(kit::Kit& kit, std::string_view label, kit::WidgetId hover_id) {
  // The ID is hashed from an explicit character range, because a string_view need not end in a
  // null character.
  const kit::WidgetId id = ImGui::GetID(label.data(), label.data() + label.size());
  const bool open = kit::begin_submenu(kit, label, id, kMenuWidth, hover_id);
  if (open)
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
  return open;
}

// Undoes begin_fixed_submenu in reverse order, so the spacing is popped before the submenu ends.
void end_fixed_submenu() {
  ImGui::PopStyleVar();
  kit::end_submenu();
}

void file_menu(kit::DrawContext& dc, const app::AppState& app, TopBarOutcome& out) {
  kit::Kit& kit = dc.kit;
  const MenuContext ctx = context_of(app);
  command_item(kit, MenuCommand::NewTab, ctx);
  if (command_item(kit, MenuCommand::Open, ctx)) out.open_file_dialog = true;
  if (begin_fixed_submenu(kit, "Open Recent", id_of("vl_open_recent_submenu"))) {
    recent_files_menu(kit, app, out);
    end_fixed_submenu();
  }
  command_item(kit, MenuCommand::Save, ctx);
  ImGui::Separator();
  if (command_item(kit, MenuCommand::CloseTab, ctx)) out.close_active_tab = true;
  ImGui::Separator();
  if (command_item(kit, MenuCommand::Quit, ctx)) out.quit = true;
}

void edit_menu(kit::DrawContext& dc, const app::AppState& app, TopBarOutcome& out) {
  kit::Kit& kit = dc.kit;
  const MenuContext ctx = context_of(app);
  command_item(kit, MenuCommand::Undo, ctx);
  command_item(kit, MenuCommand::Redo, ctx);
  ImGui::Separator();
  if (command_item(kit, MenuCommand::Copy, ctx)) out.copy_selection = true;
  ImGui::Separator();
  // Select all and Clear selection share one field that holds the command itself, whereas Copy has
  // a flag of its own.
  if (command_item(kit, MenuCommand::SelectAll, ctx)) out.edit_command = MenuCommand::SelectAll;
  if (command_item(kit, MenuCommand::ClearSelection, ctx))
    out.edit_command = MenuCommand::ClearSelection;
}

void view_menu(kit::DrawContext& dc, const app::AppState& app, TopBarOutcome& out) {
  kit::Kit& kit = dc.kit;
  const MenuContext ctx = context_of(app);
  // Both rows write the same field, and its value tells the caller which mode the search opens in.
  if (command_item(kit, MenuCommand::Find, ctx)) out.open_search = grid::SearchMode::Find;
  if (command_item(kit, MenuCommand::GotoRow, ctx)) out.open_search = grid::SearchMode::Goto;
}

void help_menu(kit::DrawContext& dc, TopBarOutcome& out) {
  kit::Kit& kit = dc.kit;
  if (command_item(kit, MenuCommand::KeyboardShortcuts, {})) out.windows.shortcuts_open = true;
  ImGui::Separator();
  if (label_button(kit, menu_command_label(MenuCommand::About))) {
    out.windows.about_open = true;
    ImGui::CloseCurrentPopup();
  }
  ImGui::Separator();
  if (label_button(kit, menu_command_label(MenuCommand::CheckForUpdates))) {
    out.check_for_updates = true;
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace velmora::ui

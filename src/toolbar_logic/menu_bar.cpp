/*
 * Answers the menu's questions one command at a time through switches over MenuCommand, without
 * keeping state of its own. The enabled test sees only a small MenuContext, which menu_context
 * condenses from the tab count and the active document. Two functions have effects:
 * post_edit_command leaves a command in the tab's grid, and manual_update_check sends a request
 * over the update link. The recent-file texts are cut from the raw path first and converted to
 * valid UTF-8 last.
 */
#include "toolbar_logic/menu_bar.hpp"

#include <algorithm>
#include <vector>

#include "core/unicode.hpp"

namespace velmora::ui {
namespace {

struct Shortcut {
  KeyModifiers mods;
  Key key;
};

// Supplies the key text for display and doesn't ask whether the command is enabled: Save has a
// shortcut here although menu_command_enabled refuses it.
std::optional<Shortcut> shortcut_of(MenuCommand command) {
  switch (command) {
    case MenuCommand::NewTab:
      return Shortcut{kCommand, Key::T};
    case MenuCommand::Open:
      return Shortcut{kCommand, Key::O};
    case MenuCommand::Save:
      return Shortcut{kCommand, Key::S};
    case MenuCommand::CloseTab:
      return Shortcut{kCommand, Key::W};
    case MenuCommand::Quit:
      return Shortcut{kCommand, Key::Q};
    case MenuCommand::Undo:
      return Shortcut{kCommand, Key::Z};
    case MenuCommand::Redo:
      return Shortcut{kCtrl, Key::Y};  // the Control key itself, also on macOS
    case MenuCommand::Copy:
      return Shortcut{kCommand, Key::C};
    case MenuCommand::SelectAll:
      return Shortcut{kCommand, Key::A};
    case MenuCommand::ClearSelection:
      return Shortcut{kCommand, Key::D};
    case MenuCommand::Find:
      return Shortcut{kCommand, Key::F};
    case MenuCommand::GotoRow:
      return Shortcut{kCommand, Key::G};
    // Catches Open Recent, About and Check for Updates, and would also silently take a newly added
    // command.
    default:
      return std::nullopt;
  }
}

// The last component as path iteration sees it, ignoring empty and "."
// parts; none when that is missing or "..".
std::optional<std::string_view> last_normal_component(std::string_view s) {
  std::optional<std::string_view> last;
  std::size_t i = 0;
  // Running up to and including s.size() lets the last part be handled like the others; i then
  // passes the end and stops the loop. "/data/sales.csv/" splits into "", "data", "sales.csv", ""
  // and yields "sales.csv", while "a/.." yields none.
  while (i <= s.size()) {
    const std::size_t j = std::min(s.find('/', i), s.size());
    const std::string_view part = s.substr(i, j - i);
    if (!part.empty() && part != ".") last = part;
    i = j + 1;
  }
  if (!last || *last == "..") return std::nullopt;
  return last;
}

}  // namespace

// The views point at string literals, so they stay valid for the whole run.
std::string_view menu_command_label(MenuCommand command) {
  switch (command) {
    case MenuCommand::NewTab:
      return "New Tab";
    case MenuCommand::Open:
      return "Open\u2026";
    case MenuCommand::OpenRecent:
      return "Open Recent";
    case MenuCommand::Save:
      return "Save";
    case MenuCommand::CloseTab:
      return "Close Tab";
    case MenuCommand::Quit:
      return "Quit";
    case MenuCommand::Undo:
      return "Undo";
    case MenuCommand::Redo:
      return "Redo";
    case MenuCommand::Copy:
      return "Copy";
    case MenuCommand::SelectAll:
      return "Select All";
    case MenuCommand::ClearSelection:
      return "Clear Selection";
    case MenuCommand::Find:
      return "Find\u2026";
    case MenuCommand::GotoRow:
      return "Go to Row\u2026";
    case MenuCommand::KeyboardShortcuts:
      return "Keyboard Shortcuts";
    case MenuCommand::About:
      return "About Velmora";
    case MenuCommand::CheckForUpdates:
      return "Check for Updates";
  }
  // Reached only by a value outside the enumerators, since the switch lists them all.
  return {};
}

std::optional<std::string> menu_command_shortcut(MenuCommand command, ShortcutStyle style) {
  // Answered before the lookup because shortcut_of has no entry for this command.
  if (command == MenuCommand::KeyboardShortcuts) return std::string("?");
  const auto s = shortcut_of(command);
  if (!s) return std::nullopt;
  return format_shortcut(s->mods, s->key, style);
}

bool menu_command_enabled(MenuCommand command, const MenuContext& context) {
  switch (command) {
    case MenuCommand::NewTab:
    case MenuCommand::Save:
    case MenuCommand::Undo:
    case MenuCommand::Redo:
      return false;
    case MenuCommand::CloseTab:
    case MenuCommand::SelectAll:
    case MenuCommand::Find:
    case MenuCommand::GotoRow:
      return context.tab_count > 0;
    case MenuCommand::Copy:
    case MenuCommand::ClearSelection:
      // Both facts are tested since the context is plain data: a selection flag alone, with a
      // count of zero, enables nothing.
      return context.tab_count > 0 && context.active_has_selection;
    case MenuCommand::Open:
    case MenuCommand::OpenRecent:
    case MenuCommand::Quit:
    case MenuCommand::KeyboardShortcuts:
    case MenuCommand::About:
    case MenuCommand::CheckForUpdates:
      return true;
  }
  return false;
}

// A null `active` reads as no selection. The count is passed on as given, not checked against the
// pointer.
MenuContext menu_context(std::size_t tab_count, const engine::TabDocument* active) {
  return MenuContext{tab_count, active && active->grid.selection.has_value()};
}

// The assignment replaces whatever nav_command held, so the later of two posts wins.
void post_edit_command(engine::TabDocument& tab, MenuCommand command) {
  if (command == MenuCommand::SelectAll)
    tab.grid.nav_command = grid::NavCommand{grid::NavCode::SelectAll};
  else if (command == MenuCommand::ClearSelection)
    tab.grid.nav_command = grid::NavCommand{grid::NavCode::ClearSelection};
}

// "/data/sales.csv" shows as "sales.csv"; "/" and ".." have no usable last component and show
// whole.
std::string recent_label(const std::filesystem::path& path) {
  const std::string& s = path.native();
  if (auto name = last_normal_component(s)) return lossy_utf8(*name);
  return lossy_utf8(s);
}

std::string recent_tooltip(const std::filesystem::path& path) {
  return lossy_utf8(path.native());
}

bool manual_update_check(update::UpdateLink& link, Instant now, bool installed_by_package_manager) {
  // A closed channel means no thread listens (none was started, or it
  // ended): showing "checking" for 20 s would promise a check nobody makes.
  if (installed_by_package_manager || link.check_requests.is_closed()) return false;
  // Reached only past both refusals, so a false result means that no request was made and no
  // status time was started.
  update::request_manual_check(link, now);
  return true;
}

}  // namespace velmora::ui

#pragma once
// The menu bar's decisions: labels and shortcuts of its items, which items
// are enabled, the Open Recent rows, the Edit menu's grid commands and the
// manual update check. The drawing code shows what comes back and calls the
// shell's operations for the items that open, close or copy. Main thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "engine/tab_document.hpp"
#include "toolbar_logic/shortcut_text.hpp"
#include "update/status.hpp"

namespace velmora::ui {

enum class MenuCommand : std::uint8_t {
  // File
  NewTab,
  Open,
  OpenRecent,
  Save,
  CloseTab,
  Quit,
  // Edit
  Undo,
  Redo,
  Copy,
  SelectAll,
  ClearSelection,
  // View
  Find,
  GotoRow,
  // Help
  KeyboardShortcuts,
  About,
  CheckForUpdates,
};

std::string_view menu_command_label(MenuCommand command);

// "Ctrl+T" and so on in the platform's style; "?" for Keyboard Shortcuts;
// none for items shown without a shortcut.
std::optional<std::string> menu_command_shortcut(MenuCommand command, ShortcutStyle style);

// What the enabled predicates read: how many tabs are open and whether the
// active tab has a selection.
struct MenuContext {
  std::size_t tab_count = 0;
  bool active_has_selection = false;
};
// New Tab, Save, Undo and Redo are never enabled; Close Tab, Select All,
// Find and Go to Row need a tab; Copy and Clear Selection a selection.
bool menu_command_enabled(MenuCommand command, const MenuContext& context);
MenuContext menu_context(std::size_t tab_count, const engine::TabDocument* active);

// Select All and Clear Selection post the grid's commands 20 and 21 into
// the active tab; other commands are left to the caller.
void post_edit_command(engine::TabDocument& tab, MenuCommand command);

// An Open Recent row: the path's last component when it is a normal name,
// else the whole path, invalid UTF-8 shown as U+FFFD. The tooltip is the
// whole path so converted.
std::string recent_label(const std::filesystem::path& path);
std::string recent_tooltip(const std::filesystem::path& path);
inline constexpr std::string_view kNoRecentFiles = "No recent files";

// "Check for Updates": without a live request channel or in a package
// manager's installation nothing happens; otherwise the passing statuses
// are shown for 20 s from `now` and one request is sent, even while a check
// runs. Returns whether a request went out.
bool manual_update_check(update::UpdateLink& link, Instant now, bool installed_by_package_manager);

// The "?" button: its tooltip, and the circle's alpha (opaque while hovered).
inline constexpr std::string_view kShortcutsHelpHover = "Keyboard Shortcuts (?)";
inline std::uint8_t shortcuts_help_alpha(bool hovered) {
  return hovered ? 255 : 41;
}

}  // namespace velmora::ui

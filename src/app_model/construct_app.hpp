#pragma once
// Building the application record at start-up. Never fails: a missing data
// directory, a session directory that cannot be made, 64 taken slots, an
// unreadable or foreign session file, a watcher that cannot start or an
// unreadable just-updated note each leave that one feature out, silently.
// Main thread, once, before the first frame; opens no tab and reads no table.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app_model/app_state.hpp"
#include "core/repaint.hpp"
#include "style/style.hpp"
#include "update/config.hpp"
#include "watch/watch_types.hpp"

namespace velmora::app {

// What construction asks of the GUI toolkit, recorded in order and applied
// by the window layer before the first frame: the program's font families,
// the theme and density of the preferences, the interface zoom, and the two
// toolkit behaviours switched off (its keyboard zoom of the whole interface,
// whose keys the program's shortcuts use for the table text, and its warning
// about two widgets sharing one identifier).
struct GuiRequests {
  bool install_program_fonts = false;
  ui::Theme theme = ui::Theme::Dark;
  ui::Density density = ui::Density::Compact;
  float interface_zoom = 1.0f;
  bool toolkit_zoom_keys_and_id_warning_off = false;
  bool operator==(const GuiRequests&) const = default;
};

using WatcherStarter = std::function<std::optional<watch::WatchLink>(RepaintHandle)>;

struct AppSetup {
  // The value stored under "velm_prefs"; absent without one or without a store.
  std::optional<std::string> stored_prefs;
  std::vector<std::filesystem::path> open_paths;  // the command line, in order
  std::vector<engine::TabDocument> started_tabs;  // loads already started for open_paths
  engine::TabContext tab_context;                 // its repaint handle also serves the threads
  GuiRequests* gui = nullptr;                     // filled when set; null: no GUI (tests, tools)
  // Unset: the per-user data directory. Set to an empty path: there is none.
  std::optional<std::filesystem::path> data_dir;
  // Unset: the build's own; an empty origin starts no update-check thread.
  std::optional<update::UpdateConfig> update_config;
  std::string package_marker{update::kPackageMarker};
  WatcherStarter start_watcher;  // empty: the inotify watcher
};

AppState construct_app(AppSetup setup);

// The note the updater leaves after installing a build, trimmed, when it
// reads as UTF-8; the file is then deleted (a failed delete is ignored). An
// unreadable note is left in place.
std::optional<std::string> take_just_updated_note(const std::filesystem::path& updates_dir);

}  // namespace velmora::app

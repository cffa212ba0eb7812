#pragma once
// Opening, closing and duplicating tabs. Each operation keeps three things in
// step with the tab list: the recent-files list, the watcher's per-path
// counts (every tab with a path holds one watch from its creation until it is
// closed; replacing a tab in place keeps it) and the split view's two
// indices. Main thread only.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app_model/app_state.hpp"

namespace velmora::app {

inline constexpr std::size_t kMaxRecentFiles = 10;

// Shown in a waiting duplicate whose source went away or failed to load.
inline constexpr std::string_view kDuplicateSourceClosed =
    "the source tab closed before duplicating finished";

// Puts `path` at the front of the recent list, removing every entry that
// names the same path (component by component) and keeping at most 10.
void push_recent(session::Prefs& prefs, const std::filesystem::path& path);

// Opens `path` in a new last tab and shows it alone; returns the tab count.
// The path is not checked here: a file that cannot be read (or is not a
// regular file) ends as a Failed tab and stays in the recent list.
std::size_t open_path_in_tab(AppState& app, const std::filesystem::path& path);
// The same for a tab whose load was started elsewhere (before the window).
std::size_t open_tab(AppState& app, engine::TabDocument tab);

// The file dialog's answer: opens the chosen file; a cancelled (or failed)
// dialog does nothing.
void open_dialog_result(AppState& app, const std::optional<std::filesystem::path>& chosen);

// The tab the title, toolbar, status bar and shortcuts act on; null without tabs.
engine::TabDocument* active_tab(AppState& app);
const engine::TabDocument* active_tab(const AppState& app);

// Closes tab `index` (out of range: nothing) and adjusts the split view.
void close_tab(AppState& app, std::size_t index);

// Inserts a copy of tab `index` right after it and returns its index; a
// source still loading gives a placeholder that waits for it. Which tab
// becomes active is the caller's choice. None when `index` is out of range.
std::optional<std::size_t> duplicate_tab(AppState& app, std::size_t index);

// Run each frame after every tab was pumped: waiting duplicates whose source
// is Done become its copy in place (same id and index), those whose source
// failed or is gone become Failed, the others keep waiting.
void finish_waiting_duplicates(AppState& app);

}  // namespace velmora::app
